// Registry, enumeration, every provider × codec, file facts, positions and
// refusals, through the DLL's exports as a host calls them.
#include <cmath>
#include <cstring>
#include <limits>

#include "harness.h"

namespace wintest {

namespace {

struct ProviderFacts {
  std::uint32_t id;
  const char* name;
  const char* extension;
  std::uint32_t codecs;
};
const ProviderFacts providerFacts[] = {
    {0x11120000, "AIFF/AIFC", "aif", 14},
    {0x11130000, "Sun", "au", 12},
    {0x1113000E, "IRCAM", "irc", 5},
    {0x11130004, "NIST", "nist", 8},
};
constexpr std::uint32_t standardRates = 7;

std::int32_t count_block(CallbackUser user, const FormatBlock*) {
  ++*reinterpret_cast<std::uint32_t*>(user);
  return 0;
}

std::string reference_path(const Context& context, const std::string& file) {
  return context.referenceDir + "\\" + file;
}

// The first case of the provider at `index` whose data format is `dataFormat`.
bool find_case(const Context& context, std::uint32_t index, std::int32_t dataFormat, CodecCase& found) {
  for (const CodecCase& c : codec_cases(context.module)) {
    if (c.providerIndex == index && c.record.dataFormat == dataFormat) {
      found = c;
      return true;
    }
  }
  return false;
}

constexpr std::int32_t bshort = 1;  // signed big-endian 16-bit

void registry(Case& c, Context& context) {
  const Module& m = context.module;
  WT_CHECK(c, m.count() == 4);
  for (std::uint32_t i = 0; i < 4; ++i) {
    StreamProvider* provider = m.provider(i);
    if (!WT_CHECK_MSG(c, provider != nullptr, to_text(i))) continue;
    WT_CHECK_MSG(c, provider->GetId() == providerFacts[i].id, providerFacts[i].name);
    char name[64] = {};
    WT_CHECK(c, provider->GetName(name, sizeof name) == ResultOk);
    WT_CHECK_MSG(c, std::strcmp(name, providerFacts[i].name) == 0, name);
    ExtensionInfo info{};
    info.size = sizeof info;
    WT_CHECK(c, provider->GetExtensionCount() == 1);
    WT_CHECK(c, provider->GetExtensionInfo(0, &info) == ResultOk);
    WT_CHECK_MSG(c, std::strcmp(info.extension, providerFacts[i].extension) == 0, info.extension);
    WT_CHECK(c, info.flags == 3);
  }
  WT_CHECK(c, m.provider(4) == nullptr);
  WT_CHECK(c, m.provider(0xFFFFFFFFu) == nullptr);
}

void enumeration_counts(Case& c, Context& context) {
  WAVEFORMATEX filter = input_format();
  std::uint32_t allCodecs = 0;
  for (std::uint32_t i = 0; i < 4; ++i) {
    StreamProvider* provider = context.module.provider(i);
    std::uint32_t unfiltered = 0;
    std::uint32_t filtered = 0;
    WT_CHECK(c, provider->EnumerateFormats(nullptr, count_block,
                                           reinterpret_cast<CallbackUser>(&unfiltered)) == ResultOk);
    WT_CHECK(c, provider->EnumerateFormats(&filter, count_block, reinterpret_cast<CallbackUser>(&filtered)) ==
                    ResultOk);
    WT_CHECK_MSG(c, unfiltered == providerFacts[i].codecs * 2 * standardRates,
                 std::string(providerFacts[i].name) + " " + to_text(unfiltered));
    WT_CHECK_MSG(c, filtered == providerFacts[i].codecs,
                 std::string(providerFacts[i].name) + " " + to_text(filtered));
    allCodecs += providerFacts[i].codecs;
    // A filter that is not plain PCM, or no callback: refused, no call.
    WAVEFORMATEX extended = filter;
    extended.cbSize = 2;
    std::uint32_t refused = 0;
    WT_CHECK(c,
             provider->EnumerateFormats(&extended, count_block, reinterpret_cast<CallbackUser>(&refused)) ==
                 ResultInvalidArgument);
    WT_CHECK(c, provider->EnumerateFormats(nullptr, nullptr, 0) == ResultInvalidArgument);
    WT_CHECK(c, refused == 0);
  }
  WT_CHECK(c, codec_cases(context.module).size() == allCodecs);
}

void file_info(Case& c, Context& context) {
  for (std::uint32_t i = 0; i < 4; ++i) {
    CodecCase codec;
    if (!WT_CHECK(c, find_case(context, i, bshort, codec))) continue;
    std::string path = reference_path(context, codec.file_name());
    std::vector<std::uint8_t> file;
    if (!WT_CHECK_MSG(c, read_bytes(path, file), path)) continue;
    FormatRecord record{};
    FileInfoRecord info;
    std::memset(&info, 0xAB, sizeof info);
    StreamProvider* provider = context.module.provider(i);
    if (!WT_CHECK_MSG(c, provider->GetFileInfo(path.c_str(), &record, &info) == ResultOk, path)) continue;
    WT_CHECK(c, record.providerId == providerFacts[i].id);
    WT_CHECK(c, record.waveFormat.wFormatTag == WAVE_FORMAT_PCM);
    WT_CHECK(c, record.waveFormat.nChannels == inputChannels);
    WT_CHECK(c, record.waveFormat.nSamplesPerSec == inputRate);
    WT_CHECK(c, record.waveFormat.wBitsPerSample == 16);
    WT_CHECK(c, record.waveFormat.nBlockAlign == 2 * inputChannels);
    WT_CHECK(c, record.waveFormat.cbSize == 18);
    WT_CHECK_MSG(c, record.dataFormat == codec.record.dataFormat,
                 codec.name + " " + to_text(record.dataFormat) + " " + to_text(codec.record.dataFormat));
    WT_CHECK_MSG(c, info.durationMs == static_cast<std::int32_t>(inputFrames * 1000ull / inputRate),
                 to_text(info.durationMs));
    WT_CHECK_MSG(c, info.fileLength == static_cast<std::int32_t>(file.size()), to_text(info.fileLength));
    WT_CHECK(c, info.untouched[0] == 0xAB && info.untouched[3] == 0xAB);
    for (const auto& text : info.infoText) WT_CHECK(c, text[0] == '\0');
  }
}

// Whole-file reads, then moves by fraction: to the start, the middle and the
// end, and the refused fractions.
void positions(Case& c, Context& context) {
  CodecCase codec;
  if (!WT_CHECK(c, find_case(context, 0, bshort, codec))) return;
  std::string path = reference_path(context, codec.file_name());
  std::vector<std::uint8_t> expected;
  if (!WT_CHECK_MSG(c, read_bytes(reference_path(context, codec.name + ".pcm"), expected), codec.name))
    return;
  StreamProvider* provider = context.module.provider(0);
  ReaderStream* reader = nullptr;
  if (!WT_CHECK(c, provider->CreateReader(&codec.record, &reader) == ResultOk)) return;
  WT_CHECK(c, reader->Open(path.c_str()) == ResultOk);
  std::int32_t samples = 0;
  WT_CHECK(c, reader->GetSampleCount(&samples) == ResultOk &&
                  samples == static_cast<std::int32_t>(inputFrames * 2));
  std::vector<std::uint8_t> buffer(expected.size() + 64);
  std::uint32_t got = 0;
  WT_CHECK(c, reader->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()), &got) == ResultOk);
  WT_CHECK(c, got == expected.size());
  double fraction = -1;
  WT_CHECK(c, reader->GetPosition(&fraction) == ResultOk && fraction == 1.0);

  WT_CHECK(c, reader->SetPosition(0.0) == ResultOk);
  WT_CHECK(c, reader->Read(buffer.data(), 400, &got) == ResultOk && got == 400);
  WT_CHECK(c, std::memcmp(buffer.data(), expected.data(), 400) == 0);

  WT_CHECK(c, reader->SetPosition(0.5) == ResultOk);
  WT_CHECK(c, reader->GetPosition(&fraction) == ResultOk && std::fabs(fraction - 0.5) < 0.001);
  WT_CHECK(c, reader->Read(buffer.data(), 400, &got) == ResultOk && got == 400);
  std::size_t frameBytes = 2 * inputChannels;
  std::size_t middle = static_cast<std::size_t>(inputFrames / 2) * frameBytes;
  WT_CHECK_MSG(c, std::memcmp(buffer.data(), expected.data() + middle, 400) == 0, "data at the middle");

  WT_CHECK(c, reader->SetPosition(1.0) == ResultOk);
  WT_CHECK(c, reader->Read(buffer.data(), 400, &got) == ResultOk && got == 0);
  WT_CHECK(c, reader->SetPosition(-0.01) == ResultInvalidArgument);
  WT_CHECK(c, reader->SetPosition(1.01) == ResultInvalidArgument);
  WT_CHECK(c, reader->SetPosition(std::numeric_limits<double>::quiet_NaN()) == ResultInvalidArgument);
  WT_CHECK(c, provider->DestroyReader(reader) == ResultOk);
}

void refusals(Case& c, Context& context) {
  StreamProvider* aiff = context.module.provider(0);
  StreamProvider* sun = context.module.provider(1);
  CodecCase aiffCase;
  CodecCase sunCase;
  if (!WT_CHECK(c, find_case(context, 0, bshort, aiffCase) && find_case(context, 1, bshort, sunCase))) return;

  // Files that cannot be opened or are of another type: outputs untouched.
  FormatRecord record;
  std::memset(&record, 0x5A, sizeof record);
  FileInfoRecord info;
  std::memset(&info, 0x5A, sizeof info);
  std::string missing = context.outputDir + "\\no such file.aif";
  std::string sunFile = reference_path(context, sunCase.file_name());
  WT_CHECK(c, aiff->GetFileInfo(missing.c_str(), &record, &info) == ResultFailed);
  WT_CHECK(c, aiff->GetFileInfo(sunFile.c_str(), &record, &info) == ResultFailed);
  WT_CHECK(c, record.providerId == 0x5A5A5A5Au && info.durationMs == 0x5A5A5A5A);

  // Another provider's record.
  ReaderStream* reader = nullptr;
  WT_CHECK(c, aiff->CreateReader(&sunCase.record, &reader) == ResultFailed && reader == nullptr);
  char text[128];
  std::uint32_t rate = 0, secondRate = 0;
  std::int32_t channelIndex = 0;
  WT_CHECK(c, aiff->DescribeFormat(&sunCase.record, text, sizeof text, &rate, &secondRate, &channelIndex) ==
                  ResultFailed);
  WAVEFORMATEX pcm = input_format();
  WT_CHECK(c, aiff->CheckWriterFormat(&pcm, &sunCase.record) == ResultFailed);

  // Streams that are not open, and a file that cannot be created.
  WT_CHECK(c, aiff->CreateReader(&aiffCase.record, &reader) == ResultOk);
  std::uint32_t got = 7;
  std::uint8_t buffer[16];
  WT_CHECK(c, reader->Read(buffer, sizeof buffer, &got) == ResultNotOpen);
  WT_CHECK(c, reader->Open(sunFile.c_str()) == ResultFailed);
  WT_CHECK(c, aiff->DestroyReader(reader) == ResultOk);
  WriterStream* writer = nullptr;
  WT_CHECK(c, aiff->CreateWriter(&pcm, &aiffCase.record, &writer) == ResultOk);
  WT_CHECK(c, writer->Write(buffer, sizeof buffer) == ResultNotOpen);
  std::string unwritable = context.outputDir + "\\no such folder\\file.aif";
  WT_CHECK(c, writer->Open(unwritable.c_str()) == ResultCannotCreate);
  WT_CHECK(c, aiff->DestroyWriter(writer) == ResultOk);

  // PCM that is not plain, records too small, no auxiliary object.
  WAVEFORMATEX extended = pcm;
  extended.cbSize = 1;
  WT_CHECK(c, aiff->CheckWriterFormat(&extended, &aiffCase.record) == ResultInvalidArgument);
  WT_CHECK(c, aiff->MakeFormatRecord(&extended, &record) == ResultInvalidArgument);
  ExtensionInfo extension{};
  extension.size = 151;
  WT_CHECK(c, aiff->GetExtensionInfo(0, &extension) == ResultInvalidArgument);
  extension.size = 152;
  WT_CHECK(c, aiff->GetExtensionInfo(0, &extension) == ResultOk);
  WT_CHECK(c, aiff->GetExtensionInfo(1, &extension) == ResultInvalidArgument);
  AuxiliaryObject* object = reinterpret_cast<AuxiliaryObject*>(&record);
  WT_CHECK(c, sun->CreateAuxiliaryObject(&object) == ResultFailed);
  WT_CHECK(c, object == reinterpret_cast<AuxiliaryObject*>(&record));
  WT_CHECK(c, aiff->DestroyReader(nullptr) == ResultInvalidArgument);
  WT_CHECK(c, aiff->DestroyWriter(nullptr) == ResultInvalidArgument);
}

}  // namespace

// Writes the case's file from the fixed input (left in the output folder for
// the byte comparison on the Linux side), reads it back, and reads the file
// the Linux module wrote, which must give the PCM the Linux module decoded.
void run_codec_case(Case& c, Context& context, const CodecCase& codec) {
  std::string error;
  std::string written = context.outputDir + "\\" + codec.file_name();
  std::vector<std::uint8_t> pcm;
  if (WT_CHECK_MSG(c, write_case(context.module, codec, written, fixed_input(), error), error)) {
    WT_CHECK_MSG(c, decode_file(context.module, codec.providerIndex, written, pcm, error), error);
    WT_CHECK_MSG(c, pcm.size() == inputFrames * 2 * inputChannels,
                 to_text(static_cast<long long>(pcm.size())));
  }
  std::vector<std::uint8_t> expected;
  std::string referencePcm = reference_path(context, codec.name + ".pcm");
  if (!WT_CHECK_MSG(c, read_bytes(referencePcm, expected), "no " + referencePcm)) return;
  std::string reference = reference_path(context, codec.file_name());
  if (WT_CHECK_MSG(c, decode_file(context.module, codec.providerIndex, reference, pcm, error), error)) {
    WT_CHECK_MSG(c, pcm == expected, "the Linux file decodes to other PCM");
  }
}

// The busy blocks of every heap of the process.
long long heap_blocks_in_use() {
  HANDLE heaps[64];
  DWORD count = GetProcessHeaps(64, heaps);
  long long blocks = 0;
  for (DWORD i = 0; i < count && i < 64; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry))
      if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) ++blocks;
    HeapUnlock(heaps[i]);
  }
  return blocks;
}

struct ThreadJob {
  const Context* context;
  CodecCase codec;
  std::string path;
  std::vector<std::int16_t> input;
  bool ok;
};

DWORD WINAPI write_on_own_thread(void* argument) {
  auto* job = static_cast<ThreadJob*>(argument);
  std::string error;
  job->ok = write_case(job->context->module, job->codec, job->path, job->input, error);
  return 0;
}

// Each thread that writes a file through the module gets its own header
// state there; when the thread ends the module gives it back, with no thread
// notification to DllMain. 200 threads that end one after the other leave the
// heaps holding no more blocks than a few stray ones.
void thread_end(Case& c, Context& context) {
  CodecCase codec;
  if (!WT_CHECK(c, find_case(context, 0, bshort, codec))) return;
  std::vector<std::int16_t> input = fixed_input();
  input.resize(input.size() < 2000 ? input.size() : 2000);
  ThreadJob job{&context, codec, context.outputDir + "\\thread_end.aif", input, false};
  auto run_threads = [&](int count) {
    bool all = true;
    for (int i = 0; i < count; ++i) {
      HANDLE thread = CreateThread(nullptr, 0, write_on_own_thread, &job, 0, nullptr);
      if (thread == nullptr) return false;
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
      all = all && job.ok;
    }
    return all;
  };
  constexpr int threads = 200;
  WT_CHECK(c, run_threads(5));  // the tables and the file's entry exist after these
  long long before = heap_blocks_in_use();
  WT_CHECK(c, run_threads(threads));
  long long grown = heap_blocks_in_use() - before;
  WT_CHECK_MSG(c, grown < threads / 4,
               to_text(grown) + " more heap blocks after " + to_text(threads) + " threads");
  DeleteFileA(job.path.c_str());
}

// Names that are not regular files: a named pipe whose server never writes (a
// read of it would wait for good), the null device and a folder. Each is
// refused at once by every provider, for its facts and for reading.
void not_regular_files(Case& c, Context& context) {
  std::string pipe = "\\\\.\\pipe\\sfplug-wintest-" + to_text(static_cast<long long>(GetCurrentProcessId()));
  const std::string others[] = {"NUL", context.outputDir};
  for (std::uint32_t i = 0; i < 4; ++i) {
    StreamProvider* provider = context.module.provider(i);
    CodecCase codec;
    if (!WT_CHECK(c, find_case(context, i, bshort, codec))) continue;
    auto refused = [&](const std::string& path) {
      FormatRecord record{};
      FileInfoRecord info{};
      WT_CHECK_MSG(c, provider->GetFileInfo(path.c_str(), &record, &info) == ResultFailed, path);
      ReaderStream* reader = nullptr;
      if (!WT_CHECK(c, provider->CreateReader(&codec.record, &reader) == ResultOk)) return;
      WT_CHECK_MSG(c, reader->Open(path.c_str()) == ResultFailed, path);
      WT_CHECK(c, provider->DestroyReader(reader) == ResultOk);
    };
    // A new instance of the pipe for each client, so that every open connects.
    HANDLE servers[2];
    for (HANDLE& server : servers) {
      server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
      WT_CHECK_MSG(c, server != INVALID_HANDLE_VALUE, "CreateNamedPipe " + to_text(GetLastError()));
    }
    refused(pipe);
    for (HANDLE server : servers)
      if (server != INVALID_HANDLE_VALUE) CloseHandle(server);
    for (const std::string& other : others) refused(other);
  }
}

std::vector<NamedCase> module_case_list() {
  return {
      {"registry", registry},
      {"enumeration counts", enumeration_counts},
      {"file info", file_info},
      {"positions", positions},
      {"refusals", refusals},
      {"thread end", thread_end},
      {"not regular files", not_regular_files},
  };
}

}  // namespace wintest
