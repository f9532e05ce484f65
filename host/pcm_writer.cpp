#include "pcm_writer.h"

#include <cstdio>
#include <filesystem>

#include "sfplug/stream_provider.h"
#include "sfplug/writer_stream.h"

bool make_writer_record(StreamProvider& provider, const WAVEFORMATEX& pcm, int codec, FormatRecord& record) {
  FormatRecord made{};
  if (provider.MakeFormatRecord(&pcm, &made) != ResultOk) return false;
  made.dataFormat = codec;
  record = made;
  return true;
}

bool same_file(const std::string& first, const std::string& second) {
  std::error_code ignored;
  return std::filesystem::equivalent(first, second, ignored);
}

PcmWriter::~PcmWriter() { destroy(); }

void PcmWriter::destroy() {
  if (writer_ != nullptr && provider_ != nullptr) provider_->DestroyWriter(writer_);
  writer_ = nullptr;
}

bool PcmWriter::open(StreamProvider& provider, const WAVEFORMATEX& pcm, const FormatRecord& record,
                     const std::string& path) {
  destroy();
  provider_ = &provider;
  path_ = path;
  blockBytes_ = pcm.nBlockAlign;
  pending_.clear();
  WriterStream* writer = nullptr;
  if (provider.CreateWriter(&pcm, &record, &writer) != ResultOk || writer == nullptr) {
    std::fprintf(stderr, "sfhost: %s: the provider takes no writer for this format\n", command_);
    return false;
  }
  writer_ = writer;
  if (writer_->Open(path.c_str()) != ResultOk) {
    // The module has said why on standard error, possibly without a newline.
    std::fprintf(stderr, "\nsfhost: %s: cannot create %s\n", command_, path.c_str());
    destroy();
    return false;
  }
  return true;
}

bool PcmWriter::write(const std::uint8_t* bytes, std::size_t count) {
  if (writer_ == nullptr || blockBytes_ == 0) return false;
  pending_.insert(pending_.end(), bytes, bytes + count);
  std::size_t whole = pending_.size() - pending_.size() % blockBytes_;
  if (whole == 0) return true;
  if (writer_->Write(pending_.data(), static_cast<std::uint32_t>(whole)) != ResultOk) {
    std::fprintf(stderr, "sfhost: %s: writing %s failed\n", command_, path_.c_str());
    return false;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
  return true;
}

bool PcmWriter::finish() {
  if (writer_ == nullptr) return false;
  bool closed = writer_->Close() == ResultOk;
  destroy();
  if (!closed) std::fprintf(stderr, "sfhost: %s: cannot finish the header of %s\n", command_, path_.c_str());
  return closed;
}
