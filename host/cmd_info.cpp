// sfhost info: the facts of sound files, as the first provider that reads
// each file gives them.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "file_reading.h"
#include "module_loader.h"
#include "module_output.h"
#include "names.h"
#include "sfplug/reader_stream.h"
#include "sfplug/stream_provider.h"

namespace {

struct FileFacts {
  std::string path;
  std::string error;  // empty when a provider read the file
  std::string provider;
  std::uint32_t providerId = 0;
  int channels = 0;
  std::uint32_t rate = 0;
  int dataFormat = 0;
  std::string codec;
  std::int32_t samples = 0;
  std::int32_t durationMs = 0;
  std::int32_t fileLength = 0;
};

// The codec phrase of DescribeFormat: its text is "<name> <Mono|Stereo>
// <rate> <phrase>", and none of the first three holds a blank.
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

// The sample count, from a reader stream of the provider opened on the file.
std::int32_t sample_count(StreamProvider& provider, const FormatRecord& record, const std::string& path) {
  ReaderStream* reader = nullptr;
  std::int32_t samples = 0;
  ModuleOutputCapture output;
  if (provider.CreateReader(&record, &reader) != ResultOk || reader == nullptr) return 0;
  if (reader->Open(path.c_str()) == ResultOk) reader->GetSampleCount(&samples);
  provider.DestroyReader(reader);
  return samples;
}

FileFacts describe_file(const ModuleLoader& module, const std::string& path) {
  FileFacts facts;
  facts.path = path;
  ReadableFile file;
  if (!find_reading_provider(module, path, file, facts.error)) return facts;
  const WAVEFORMATEX& format = file.record.waveFormat;
  facts.provider = provider_name(*file.provider);
  facts.providerId = file.record.providerId;
  facts.channels = format.nChannels;
  facts.rate = format.nSamplesPerSec;
  facts.dataFormat = file.record.dataFormat;
  facts.codec = codec_phrase(*file.provider, file.record);
  facts.samples = sample_count(*file.provider, file.record, path);
  facts.durationMs = file.info.durationMs;
  facts.fileLength = file.info.fileLength;
  return facts;
}

nlohmann::ordered_json to_json(const FileFacts& facts) {
  if (!facts.error.empty()) return {{"path", facts.path}, {"error", facts.error}};
  return {{"path", facts.path},
          {"provider", facts.provider},
          {"providerId", facts.providerId},
          {"channels", facts.channels},
          {"rate", facts.rate},
          {"dataFormat", facts.dataFormat},
          {"codec", facts.codec},
          {"samples", facts.samples},
          {"durationMs", facts.durationMs},
          {"fileLength", facts.fileLength}};
}

// One line per file, each column as wide as its widest entry.
void print_table(const std::vector<FileFacts>& all) {
  std::vector<std::vector<std::string>> rows;
  for (const FileFacts& f : all) {
    if (!f.error.empty()) {
      rows.push_back({f.path, "error: " + f.error});
      continue;
    }
    rows.push_back({f.path, f.provider, std::to_string(f.channels) + " ch", std::to_string(f.rate) + " Hz",
                    f.codec, std::to_string(f.samples) + " samples", std::to_string(f.durationMs) + " ms",
                    std::to_string(f.fileLength) + " bytes"});
  }
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    if (row.size() < 3) continue;  // error lines do not set the columns
    widths.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      std::string cell = row[c];
      if (c + 1 < row.size() && c < widths.size()) cell.resize(std::max(cell.size(), widths[c]), ' ');
      line += (c > 0 ? "  " : "") + cell;
    }
    std::printf("%s\n", line.c_str());
  }
}

int run_info(const HostOptions& options, const std::vector<std::string>& paths, bool json) {
  ModuleLoader module;
  if (!load_module(module, options.modulePath)) return exit_failure;
  std::vector<FileFacts> all;
  int status = exit_ok;
  for (const std::string& path : paths) {
    all.push_back(describe_file(module, path));
    if (!all.back().error.empty()) status = exit_failure;
  }
  if (json) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const FileFacts& facts : all) array.push_back(to_json(facts));
    // Paths are bytes, not always UTF-8: a byte JSON cannot hold shows as U+FFFD.
    std::printf("%s\n", array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  } else {
    print_table(all);
  }
  return status;
}

}  // namespace

void add_info_command(CLI::App& app, HostOptions& options) {
  CLI::App* command =
      app.add_subcommand("info", "Describe sound files as the first provider that reads them");
  auto paths = std::make_shared<std::vector<std::string>>();
  auto json = std::make_shared<bool>(false);
  command->add_option("FILE", *paths, "Sound files")->required();
  command->add_flag("--json", *json, "Print a JSON array");
  command->callback([&options, paths, json] { options.exitStatus = run_info(options, *paths, *json); });
}
