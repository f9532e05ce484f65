// The shared slots of ProviderBase with stand-in streams that record what is
// done to them: who closes and destroys a stream, and when.
#include "providers/provider_base.h"

#include <gtest/gtest.h>

#include <cstring>

#include "provider_fixtures.h"
#include "sfplug/writer_stream.h"
#include "streams/module_reader_stream.h"

namespace {

using provider_test::pcm;
using provider_test::record;

// Lives in the provider and is updated through references held by the streams, so the counts can
// still be read after a stream is gone.
struct Trace {
  int closes = 0;
  int destroyed = 0;
};

class StandInReader final : public ModuleReaderStream {
 public:
  StandInReader(Trace& trace, bool accepts) : trace_(trace), accepts_(accepts) {}
  ~StandInReader() override { ++trace_.destroyed; }
  ResultCode Open(const char*) override { return ResultFailed; }
  // Answers ResultNotOpen on purpose of the tests below: DestroyReader must still return ResultOk,
  // so the provider may not pass this result on.
  ResultCode Close() override {
    ++trace_.closes;
    return ResultNotOpen;
  }
  ResultCode GetSampleCount(std::int32_t*) override { return ResultNotOpen; }
  ResultCode GetDuration(std::int32_t*) override { return ResultNotOpen; }
  ResultCode Read(void*, std::uint32_t, std::uint32_t*) override { return ResultNotOpen; }
  ResultCode GetPosition(double*) override { return ResultNotOpen; }
  ResultCode SetPosition(double) override { return ResultNotOpen; }
  ResultCode GetWaveFormat(WAVEFORMATEX*) override { return ResultOk; }
  ResultCode GetFormatRecord(FormatRecord*) override { return ResultOk; }
  ResultCode GetFileDetails(FileDetailsRecord*) override { return ResultNotOpen; }
  ResultCode GetCues(FileCuesRecord*) override { return ResultNotOpen; }
  bool SetFormat(const FormatRecord*, const WAVEFORMATEX*) override { return accepts_; }
  bool DescribeFile(FormatRecordBody*, FileInfoRecord*) override { return false; }
  ResultCode OpenToDescribe(const char*) override { return ResultFailed; }

 private:
  // Refers to the provider's own Trace, so the provider has to outlive each stream it makes.
  Trace& trace_;
  bool accepts_;
};

// Unlike the reader, a writer is destroyed through Destroy, whose flags say whether its memory is
// released too.
class StandInWriter final : public WriterStream {
 public:
  StandInWriter(Trace& trace, bool accepts) : trace_(trace), accepts_(accepts) {}
  ~StandInWriter() { ++trace_.destroyed; }
  void* Destroy(std::uint32_t flags) override {
    // With the flag set, delete runs the destructor and frees the memory. Without it only the
    // destructor runs and the storage stays with whoever provided it. Either way destroyed rises
    // by one, and the returned pointer is no more than an address.
    if ((flags & WriterFreesMemory) != 0) {
      delete this;
    } else {
      this->~StandInWriter();
    }
    return this;
  }
  ResultCode Open(const char*) override { return ResultCannotCreate; }
  ResultCode Close() override {
    ++trace_.closes;
    return ResultNotOpen;
  }
  ResultCode Write(const void*, std::uint32_t) override { return ResultNotOpen; }
  ResultCode GetDataSize(std::int32_t*) override { return ResultOk; }
  ResultCode GetDuration(std::int32_t*) override { return ResultOk; }
  ResultCode GetWaveFormat(WAVEFORMATEX*) override { return ResultOk; }
  ResultCode GetFormatRecord(FormatRecord*) override { return ResultOk; }
  ResultCode GetExtensionInfo(ExtensionInfo*) override { return ResultOk; }
  bool SetFormat(const FormatRecord*, const WAVEFORMATEX*) override { return accepts_; }
  ResultCode SetComment(const char*, std::uint32_t) override { return ResultOk; }

 private:
  Trace& trace_;
  bool accepts_;
};

constexpr std::uint32_t StandInId = 0x11130063;

// A provider whose streams are the stand-ins above; `streams` chooses whether
// they can be made at all and whether they accept the format.
class StandInProvider final : public ProviderBase {
 public:
  // With none the make functions return null, with refusing SetFormat returns false, and with
  // accepting it returns true. These are the points at which a factory call can stop or go on.
  enum class Streams { none, refusing, accepting };
  explicit StandInProvider(Streams streams) : streams_(streams) {}
  Trace trace;

  std::uint32_t GetId() override { return StandInId; }
  ResultCode GetName(char*, std::uint32_t) override { return ResultOk; }
  ResultCode DescribeFormat(const FormatRecord*, char*, std::uint32_t, std::uint32_t*, std::uint32_t*,
                            std::int32_t*) override {
    return ResultOk;
  }
  ResultCode EnumerateFormats(const WAVEFORMATEX*, EnumerateCallback, CallbackUser) override {
    return ResultOk;
  }
  ResultCode GetExtensionInfo(std::uint32_t, ExtensionInfo*) override { return ResultOk; }
  ResultCode CreateAuxiliaryObject(AuxiliaryObject**) override { return ResultFailed; }

 protected:
  // The stream is allocated with new and passes to the calling factory, which must destroy it or
  // hand it out.
  ModuleReaderStream* makeReader() override {
    return streams_ == Streams::none ? nullptr : new StandInReader(trace, streams_ == Streams::accepting);
  }
  WriterStream* makeWriter() override {
    return streams_ == Streams::none ? nullptr : new StandInWriter(trace, streams_ == Streams::accepting);
  }

 private:
  Streams streams_;
};

using Streams = StandInProvider::Streams;

// A stand-in provider, a PCM format with one of the provider's own records
// for it, and the places a Create call hands its stream out in.
struct Scene {
  // The record carries the provider's own identifier, since a foreign one also gives ResultFailed
  // and would hide the failure a test is after. The format is plain PCM with cbSize 0, so it
  // passes the argument test. Both out pointers start null, which makes a stream handed out by
  // mistake visible.
  Scene(Streams streams, std::uint16_t chans, std::uint32_t rate, std::int32_t dataFormat)
      : provider(streams), format(pcm(chans, rate)), own(record(StandInId, chans, rate, dataFormat)) {}
  StandInProvider provider;
  const WAVEFORMATEX format;
  const FormatRecord own;
  WriterStream* writer = nullptr;
  ReaderStream* reader = nullptr;
};

TEST(ProviderBase, DestroyClosesThenDestroysTheStream) {
  StandInProvider provider(Streams::accepting);
  EXPECT_EQ(provider.DestroyReader(new StandInReader(provider.trace, true)), ResultOk);
  EXPECT_EQ(provider.DestroyWriter(new StandInWriter(provider.trace, true)), ResultOk);
  EXPECT_EQ(provider.trace.closes, 2);
  EXPECT_EQ(provider.trace.destroyed, 2);
}

// This call has no out parameter, so the writer it makes for the check would leak unless the
// provider itself got rid of it.
TEST(ProviderBase, CheckWriterFormatClosesAndDestroysItsWriter) {
  Scene s(Streams::accepting, 2, 44100, 1);
  EXPECT_EQ(s.provider.CheckWriterFormat(&s.format, &s.own), ResultOk);
  EXPECT_EQ(s.provider.trace.closes, 1);
  EXPECT_EQ(s.provider.trace.destroyed, 1);
}

TEST(ProviderBase, RefusedFormatDestroysTheStreamAndHandsNothingOut) {
  Scene s(Streams::refusing, 2, 44100, 1);
  EXPECT_EQ(s.provider.CheckWriterFormat(&s.format, &s.own), ResultFailed);
  EXPECT_EQ(s.provider.CreateWriter(&s.format, &s.own, &s.writer), ResultFailed);
  EXPECT_EQ(s.provider.CreateReader(&s.own, &s.reader), ResultFailed);
  EXPECT_EQ(s.provider.CreateReaderForFormat(&s.own, &s.format, &s.reader), ResultFailed);
  EXPECT_EQ(s.writer, nullptr);
  EXPECT_EQ(s.reader, nullptr);
  // Each of the four calls above makes one stream and has its format refused, so a lower count
  // means a leaked stream. The number of closes is not tested, which leaves open whether a refused
  // stream is closed first.
  EXPECT_EQ(s.provider.trace.destroyed, 4);
}

TEST(ProviderBase, StreamsThatCannotBeMadeGiveResultFailed) {
  Scene s(Streams::none, 1, 8000, 2);
  // Both records stay uninitialized because nothing reads them: without a reader GetFileInfo fails
  // whatever the path names.
  FormatRecord r;
  FileInfoRecord info;
  EXPECT_EQ(s.provider.CheckWriterFormat(&s.format, &s.own), ResultFailed);
  EXPECT_EQ(s.provider.CreateWriter(&s.format, &s.own, &s.writer), ResultFailed);
  EXPECT_EQ(s.provider.CreateReader(&s.own, &s.reader), ResultFailed);
  EXPECT_EQ(s.provider.GetFileInfo("any.aif", &r, &info), ResultFailed);
  EXPECT_EQ(s.writer, nullptr);
  EXPECT_EQ(s.reader, nullptr);
}

TEST(ProviderBase, CreatedStreamsBelongToTheCaller) {
  Scene s(Streams::accepting, 2, 44100, 1);
  ASSERT_EQ(s.provider.CreateWriter(&s.format, &s.own, &s.writer), ResultOk);
  ASSERT_EQ(s.provider.CreateReaderForFormat(&s.own, &s.format, &s.reader), ResultOk);
  // Still zero after both Create calls, so the provider kept no hold that ends the streams early.
  // The test must hand them back before the scene ends, as they write to its trace.
  EXPECT_EQ(s.provider.trace.destroyed, 0);
  EXPECT_EQ(s.provider.DestroyWriter(s.writer), ResultOk);
  EXPECT_EQ(s.provider.DestroyReader(s.reader), ResultOk);
  EXPECT_EQ(s.provider.trace.destroyed, 2);
}

}  // namespace
