#include "module_cases.h"

#include <cstdio>
#include <cstring>

namespace wintest {

namespace {

constexpr std::uint32_t framesPerWrite = 250;
constexpr std::uint32_t readBytes = 4096;

std::int32_t collect_record(CallbackUser user, const FormatBlock* block) {
  reinterpret_cast<std::vector<FormatRecord>*>(user)->push_back(block->record);
  return 0;
}

std::string two_digits(std::size_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(value));
  return text;
}

}  // namespace

WAVEFORMATEX input_format() {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = inputChannels;
  format.nSamplesPerSec = inputRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = inputChannels * 2;
  format.nAvgBytesPerSec = inputRate * format.nBlockAlign;
  format.cbSize = 0;
  return format;
}

std::vector<std::int16_t> fixed_input() {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(inputFrames) * inputChannels);
  const std::int16_t leading[] = {0x0A0D, 0x0D0A, 0x1A1A, 0x0A0A, -32768, 32767, 0, -1, 0x0D0D, 0x1A0A};
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    state = state * 1103515245u + 12345u;
    // A slow triangle with noise on top, reaching both extremes.
    std::int32_t phase = static_cast<std::int32_t>(i % 400);
    std::int32_t triangle = (phase < 200 ? phase : 400 - phase) * 330 - 33000;
    std::int32_t value = triangle + static_cast<std::int32_t>((state >> 16) % 2001) - 1000;
    if (value > 32767) value = 32767;
    if (value < -32768) value = -32768;
    samples[i] = static_cast<std::int16_t>(value);
  }
  for (std::size_t i = 0; i < sizeof leading / sizeof leading[0]; ++i) samples[i] = leading[i];
  return samples;
}

std::vector<CodecCase> codec_cases(const Module& module) {
  std::vector<CodecCase> cases;
  WAVEFORMATEX filter = input_format();
  for (std::uint32_t p = 0; p < module.count(); ++p) {
    StreamProvider* provider = module.provider(p);
    ExtensionInfo info{};
    info.size = sizeof info;
    if (provider == nullptr || provider->GetExtensionInfo(0, &info) != ResultOk) continue;
    std::vector<FormatRecord> records;
    provider->EnumerateFormats(&filter, collect_record, reinterpret_cast<CallbackUser>(&records));
    for (std::size_t i = 0; i < records.size(); ++i) {
      CodecCase c;
      c.providerIndex = p;
      c.record = records[i];
      c.extension = info.extension;
      c.name = c.extension + "_" + two_digits(i);
      cases.push_back(c);
    }
  }
  return cases;
}

bool write_case(const Module& module, const CodecCase& c, const std::string& path,
                const std::vector<std::int16_t>& input, std::string& error) {
  StreamProvider* provider = module.provider(c.providerIndex);
  WAVEFORMATEX pcm = input_format();
  WriterStream* writer = nullptr;
  if (provider->CreateWriter(&pcm, &c.record, &writer) != ResultOk || writer == nullptr) {
    error = "CreateWriter refused";
    return false;
  }
  bool ok = writer->Open(path.c_str()) == ResultOk;
  if (!ok) error = "Open refused";
  const std::uint32_t frameBytes = pcm.nBlockAlign;
  const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
  std::uint32_t total = static_cast<std::uint32_t>(input.size() * sizeof(std::int16_t));
  for (std::uint32_t at = 0; ok && at < total; at += framesPerWrite * frameBytes) {
    std::uint32_t piece = total - at < framesPerWrite * frameBytes ? total - at : framesPerWrite * frameBytes;
    if (writer->Write(bytes + at, piece) != ResultOk) {
      error = "Write refused";
      ok = false;
    }
  }
  if (provider->DestroyWriter(writer) != ResultOk && ok) {
    error = "DestroyWriter refused";
    ok = false;
  }
  return ok;
}

bool decode_file(const Module& module, std::uint32_t providerIndex, const std::string& path,
                 std::vector<std::uint8_t>& pcm, std::string& error) {
  StreamProvider* provider = module.provider(providerIndex);
  FormatRecord record{};
  FileInfoRecord info{};
  if (provider->GetFileInfo(path.c_str(), &record, &info) != ResultOk) {
    error = "GetFileInfo refused " + path;
    return false;
  }
  ReaderStream* reader = nullptr;
  if (provider->CreateReader(&record, &reader) != ResultOk || reader == nullptr) {
    error = "CreateReader refused";
    return false;
  }
  bool ok = reader->Open(path.c_str()) == ResultOk;
  if (!ok) error = "Open refused " + path;
  pcm.clear();
  std::vector<std::uint8_t> buffer(readBytes);
  while (ok) {
    std::uint32_t got = 0;
    if (reader->Read(buffer.data(), readBytes, &got) != ResultOk) {
      error = "Read refused";
      ok = false;
    } else if (got == 0) {
      break;
    } else {
      pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + got);
    }
  }
  provider->DestroyReader(reader);
  return ok;
}

bool read_bytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes.clear();
  std::uint8_t buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

bool write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace wintest
