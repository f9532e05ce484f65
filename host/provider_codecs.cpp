#include "provider_codecs.h"

#include <algorithm>

#include "names.h"
#include "pcm_writer.h"
#include "sfplug/data_formats.h"
#include "sfplug/stream_provider.h"

namespace {

constexpr std::uint32_t IrcamProviderId = HeaderTypeProviderIdBase + 14;
constexpr std::uint32_t NistProviderId = HeaderTypeProviderIdBase + 4;
// The largest integer up to which every integer is exact in a 32-bit float.
constexpr std::uint32_t max_exact_float_integer = 16777216u;

std::int32_t keep_codec(CallbackUser user, const FormatBlock* block) {
  auto* records = reinterpret_cast<std::vector<FormatRecord>*>(user);
  for (const FormatRecord& seen : *records)
    if (seen.dataFormat == block->record.dataFormat) return 0;
  records->push_back(block->record);
  return 0;
}

bool offers(const std::vector<ProviderCodec>& codecs, int dataFormat) {
  return std::any_of(codecs.begin(), codecs.end(),
                     [dataFormat](const ProviderCodec& codec) { return codec.dataFormat == dataFormat; });
}

std::string codec_label(int dataFormat) {
  const DataFormatCode* entry = data_format_entry(dataFormat);
  return entry != nullptr ? std::string(entry->name) : std::to_string(dataFormat);
}

// A rate the provider's header cannot hold as it is given, or "".
std::string rate_refusal(StreamProvider& provider, std::uint32_t rate) {
  std::string name = provider_name(provider);
  if (rate == 0) return "a rate of 0 Hz cannot be written; the lowest is 1 Hz";
  if (rate > max_header_rate)
    return "a rate of " + std::to_string(rate) + " Hz is beyond the highest a header holds (" +
           std::to_string(max_header_rate) + " Hz)";
  // IRCAM stores the rate as a 32-bit float, exact for every integer only up to 2^24.
  if (provider.GetId() == IrcamProviderId && rate > max_exact_float_integer &&
      static_cast<std::uint32_t>(static_cast<float>(rate)) != rate)
    return name + " stores the rate as a 32-bit float, exact only up to " +
           std::to_string(max_exact_float_integer) + " Hz: " + std::to_string(rate) +
           " Hz would be written as " + std::to_string(static_cast<std::uint64_t>(static_cast<float>(rate))) +
           " Hz";
  return std::string();
}

}  // namespace

std::vector<ProviderCodec> provider_codecs(StreamProvider& provider) {
  // With a PCM filter the enumeration offers each codec once, in its order
  // (AIFF/AIFC offers one of them twice; the second is left out).
  WAVEFORMATEX filter{};
  filter.wFormatTag = 1;
  filter.nChannels = 1;
  filter.nSamplesPerSec = 8000;
  filter.wBitsPerSample = 16;
  filter.nBlockAlign = 2;
  filter.nAvgBytesPerSec = 16000;
  std::vector<FormatRecord> records;
  provider.EnumerateFormats(&filter, keep_codec, reinterpret_cast<CallbackUser>(&records));
  std::vector<ProviderCodec> codecs;
  for (const FormatRecord& record : records)
    codecs.push_back({record.dataFormat, codec_label(record.dataFormat), codec_phrase(provider, record)});
  return codecs;
}

std::string codec_names(const std::vector<ProviderCodec>& codecs) {
  std::string names;
  for (const ProviderCodec& codec : codecs) names += (names.empty() ? "" : ", ") + codec.name;
  return names;
}

std::string codec_phrase(StreamProvider& provider, const FormatRecord& record) {
  char text[256] = {};
  std::uint32_t rate = 0, rate2 = 0;
  std::int32_t channelIndex = 0;
  if (provider.DescribeFormat(&record, text, sizeof text, &rate, &rate2, &channelIndex) != ResultOk)
    return "";
  std::string description = text;
  std::size_t from = 0;
  for (int blanks = 0; blanks < 3; ++blanks) {
    std::size_t blank = description.find(' ', from);
    if (blank == std::string::npos) return "";
    from = blank + 1;
  }
  return description.substr(from);
}

int codec_bits(int dataFormat) {
  const DataFormatCode* entry = data_format_entry(dataFormat);
  return entry != nullptr ? entry->bitsPerSample : 8;
}

int default_codec(StreamProvider& provider, int sourceCodec) {
  std::vector<ProviderCodec> codecs = provider_codecs(provider);
  if (offers(codecs, sourceCodec)) return sourceCodec;
  int preferred = provider.GetId() == NistProviderId ? DataFormatLshort : DataFormatBshort;
  if (offers(codecs, preferred)) return preferred;
  for (int sixteen : {DataFormatBshort, DataFormatLshort})
    if (offers(codecs, sixteen)) return sixteen;
  return codecs.empty() ? DataFormatBshort : codecs.front().dataFormat;
}

std::string writer_refusal(StreamProvider& provider, const WAVEFORMATEX& pcm, int codec,
                           FormatRecord& record) {
  std::vector<ProviderCodec> codecs = provider_codecs(provider);
  std::string name = provider_name(provider);
  if (!offers(codecs, codec))
    return name + " does not write " + codec_label(codec) + "; it writes " + codec_names(codecs);
  if (std::string rate = rate_refusal(provider, pcm.nSamplesPerSec); !rate.empty()) return rate;
  if (!make_writer_record(provider, pcm, codec, record) ||
      provider.CheckWriterFormat(&pcm, &record) != ResultOk)
    return name + " refuses " + std::to_string(pcm.nChannels) + " channels at " +
           std::to_string(pcm.nSamplesPerSec) + " Hz in " + codec_label(codec);
  return std::string();
}
