// sfhost convert: a reader stream of the first provider that accepts IN piped
// into a writer stream of the output provider, inside one process and only
// through the module.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "commands.h"
#include "file_reading.h"
#include "format_dialog.h"
#include "module_loader.h"
#include "names.h"
#include "pcm_writer.h"
#include "progress_bar.h"
#include "sfplug/reader_stream.h"
#include "sfplug/stream_provider.h"

namespace {

struct ConvertOptions {
  std::string input;
  std::string output;
  std::string provider;  // empty: from OUT's extension
  std::string codec;     // empty: IN's codec when offered, else the provider's first
  bool choose = false;   // pick provider and codec in the configuration dialog
};

constexpr std::uint32_t block_bytes = 65536;

// IN, opened through the first provider that describes it.
class SourceFile {
 public:
  ~SourceFile() {
    if (reader_ != nullptr) provider_->DestroyReader(reader_);
  }

  // False with a one-line `reason` when no provider reads `path`.
  bool open(const ModuleLoader& module, const std::string& path, std::string& reason) {
    ReadableFile file;
    if (!find_reading_provider(module, path, file, reason)) return false;
    record_ = file.record;
    ReaderStream* reader = nullptr;
    if (file.provider->CreateReader(&record_, &reader) != ResultOk || reader == nullptr) {
      reason = "the provider makes no reader for it";
      return false;
    }
    provider_ = file.provider;
    reader_ = reader;
    if (reader_->Open(path.c_str()) == ResultOk) return true;
    reason = "the reader could not open the file";
    return false;
  }

  // The PCM the reader delivers, as plain PCM for a writer (cbSize 0).
  WAVEFORMATEX pcm() const {
    WAVEFORMATEX format = record_.waveFormat;
    format.cbSize = 0;
    return format;
  }
  int codec() const { return record_.dataFormat; }
  std::int64_t frames() const {
    std::int32_t samples = 0;
    if (reader_->GetSampleCount(&samples) != ResultOk || record_.waveFormat.nChannels == 0) return 0;
    return samples / record_.waveFormat.nChannels;
  }
  ReaderStream& reader() { return *reader_; }

 private:
  StreamProvider* provider_ = nullptr;
  ReaderStream* reader_ = nullptr;
  FormatRecord record_{};
};

// What convert writes: a provider of the registry and a codec.
struct OutputFormat {
  StreamProvider* provider = nullptr;
  int codec = 0;
};

bool provider_offers(StreamProvider& provider, const WAVEFORMATEX& pcm, int codec) {
  struct Search {
    int codec;
    bool found = false;
  } search{codec};
  provider.EnumerateFormats(
      &pcm,
      [](CallbackUser user, const FormatBlock* block) -> std::int32_t {
        auto* wanted = reinterpret_cast<Search*>(user);
        if (block->record.dataFormat == wanted->codec) wanted->found = true;
        return 0;
      },
      reinterpret_cast<CallbackUser>(&search));
  return search.found;
}

int first_codec(StreamProvider& provider, const WAVEFORMATEX& pcm) {
  int first = 0;
  provider.EnumerateFormats(
      &pcm,
      [](CallbackUser user, const FormatBlock* block) -> std::int32_t {
        auto* codec = reinterpret_cast<int*>(user);
        if (*codec == 0) *codec = block->record.dataFormat;
        return 0;
      },
      reinterpret_cast<CallbackUser>(&first));
  return first;
}

// --choose: the modal box, offering IN's rate and channel count.
int choose_in_dialog(const ModuleLoader& module, const SourceFile& source, OutputFormat& chosen) {
  WAVEFORMATEX pcm = source.pcm();
  ChosenFormat choice;
  if (!choose_format(module, pcm.nSamplesPerSec, pcm.nChannels, choice)) {
    std::fprintf(stderr, "sfhost: convert: no format chosen\n");
    return exit_failure;
  }
  for (std::uint32_t i = 0; i < module.providerCount(); ++i) {
    StreamProvider* provider = module.provider(i);
    if (provider != nullptr && provider->GetId() == choice.block.record.providerId)
      chosen.provider = provider;
  }
  chosen.codec = choice.block.record.dataFormat;
  return chosen.provider != nullptr ? exit_ok : exit_failure;
}

// The one place that decides the output format: the dialog with --choose; else
// -p, or OUT's extension; -c, or IN's own codec when the provider offers it,
// otherwise the provider's first. Answers an exit status other than exit_ok
// when no format can be chosen.
int choose_output_format(const ModuleLoader& module, const ConvertOptions& options, const SourceFile& source,
                         OutputFormat& chosen) {
  if (options.choose) return choose_in_dialog(module, source, chosen);
  std::optional<std::uint32_t> index = options.provider.empty()
                                           ? find_provider_for_path(module, options.output)
                                           : find_provider(module, options.provider);
  if (!index || module.provider(*index) == nullptr) {
    std::fprintf(stderr, "sfhost: convert: %s\n",
                 options.provider.empty() ? "no provider for the extension of OUT; give -p"
                                          : ("unknown provider: " + options.provider).c_str());
    return exit_usage;
  }
  chosen.provider = module.provider(*index);
  if (!options.codec.empty()) {
    std::optional<int> codec = parse_codec(options.codec);
    if (!codec) {
      std::fprintf(stderr, "sfhost: convert: unknown codec: %s\n", options.codec.c_str());
      return exit_usage;
    }
    chosen.codec = *codec;
    return exit_ok;
  }
  WAVEFORMATEX pcm = source.pcm();
  chosen.codec = provider_offers(*chosen.provider, pcm, source.codec()) ? source.codec()
                                                                        : first_codec(*chosen.provider, pcm);
  return exit_ok;
}

bool pump(SourceFile& source, PcmWriter& writer) {
  std::vector<std::uint8_t> block(block_bytes);
  std::int64_t frames_done = 0;
  std::uint32_t frame_bytes = source.pcm().nBlockAlign;
  ProgressBar progress(source.frames());
  for (;;) {
    std::uint32_t got = 0;
    if (source.reader().Read(block.data(), block_bytes, &got) != ResultOk) {
      std::fprintf(stderr, "sfhost: convert: reading the input failed\n");
      return false;
    }
    if (got == 0) break;
    if (!writer.write(block.data(), got)) return false;
    if (frame_bytes != 0) frames_done += got / frame_bytes;
    progress.update(frames_done);
  }
  progress.finish(frames_done);
  return true;
}

int run_convert(const HostOptions& host, const ConvertOptions& options) {
  ModuleLoader module;
  if (!load_module(module, host.modulePath)) return exit_failure;
  SourceFile source;
  std::string reason;
  if (!source.open(module, options.input, reason)) {
    std::fprintf(stderr, "sfhost: convert: %s: %s\n", options.input.c_str(), reason.c_str());
    return exit_failure;
  }
  OutputFormat chosen;
  if (int status = choose_output_format(module, options, source, chosen); status != exit_ok) return status;
  // Creating OUT truncates it: it must not be the file being read.
  if (same_file(options.input, options.output)) {
    std::fprintf(stderr, "sfhost: convert: IN and OUT are the same file\n");
    return exit_failure;
  }
  WAVEFORMATEX pcm = source.pcm();
  FormatRecord record{};
  if (!make_writer_record(*chosen.provider, pcm, chosen.codec, record)) {
    std::fprintf(stderr, "sfhost: convert: the provider does not take this PCM format\n");
    return exit_failure;
  }
  PcmWriter writer("convert");
  if (!writer.open(*chosen.provider, pcm, record, options.output)) return exit_failure;
  bool copied = pump(source, writer);
  bool finished = writer.finish();
  return copied && finished ? exit_ok : exit_failure;
}

}  // namespace

void add_convert_command(CLI::App& app, HostOptions& options) {
  auto convert = std::make_shared<ConvertOptions>();
  CLI::App* command =
      app.add_subcommand("convert", "Convert a sound file into another provider's file and codec");
  command->add_option("IN", convert->input, "Input sound file")->required();
  command->add_option("OUT", convert->output, "Output sound file")->required();
  command->add_option("-p,--provider", convert->provider,
                      "Provider of OUT (default: from OUT's extension: .aif .au .irc .nist ...)");
  command->add_option("-c,--codec", convert->codec,
                      "Codec of OUT (default: IN's codec when offered, else the provider's first)");
  command
      ->add_flag("--choose", convert->choose,
                 "Choose the provider and codec of OUT in the configuration dialog")
      ->excludes("--provider")
      ->excludes("--codec");
  command->callback([&options, convert] { options.exitStatus = run_convert(options, *convert); });
}
