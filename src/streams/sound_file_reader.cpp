// Opening, describing and positioning a reader stream. Reading itself is in
// sound_file_reader_read.cpp.
#include "streams/sound_file_reader.h"

#include <algorithm>
#include <cstring>

#include "errors/errors.h"
#include "headers/unread_formats.h"
#include "sound/sound.h"
#include "sound/sound_table.h"
#include "streams/durations.h"
#include "streams/positions.h"

namespace {

// Sample counts and positions cross the host's interface as signed 32-bit
// numbers, and so does the file's length in a FileInfoRecord.
constexpr std::int64_t max_interface_count = INT32_MAX;

// The samples of the header's claim that the bytes after the data location
// hold: fewer than claimed for a file cut short.
std::int64_t samples_in_file(std::int32_t claimed, std::int64_t fileBytes, std::int64_t dataLocation,
                             int format) {
  int sampleBytes = mus_data_format_bytes_per_sample(format);
  if (sampleBytes <= 0) return claimed;
  std::int64_t bytes = fileBytes - dataLocation;
  std::int64_t held = bytes > 0 ? bytes / sampleBytes : 0;
  return std::min<std::int64_t>(claimed, held);
}

}  // namespace

SoundFileReader::~SoundFileReader() { Close(); }

void SoundFileReader::closeDescriptor() {
  decoded.close();
  mus_sound_close_input(descriptor);
  releaseTransferBuffer();
}

// The facts are those mus_sound_open_input_with_facts registered the
// descriptor with: one status query and one table lookup for all of them.
// Refused:
// another header type; no channels or more than the 16-bit block alignment
// can carry at the wanted sample width; samples the sample reader cannot convert (an AIFC "ima4" file's
// -1, 12-bit data), which would otherwise come out as silence; a data
// location before the start of the file (a Sun header's offset word with its
// top bit set), from which the header's own bytes would come out as sound.
bool SoundFileReader::takeFileFacts(const char* path, const SoundFileEntry& facts) {
  if (!acceptsHeaderType(facts.header_type)) return false;
  int chans = facts.chans;
  int format = facts.data_format;
  if (chans < 1 || chans > shape.max_channels()) return false;
  char reason[160];
  if (unread_format_reason(facts.header_type, format, facts.format_in_header, reason, sizeof reason) !=
      nullptr) {
    mus_report_error(mus_unsupported_data_format, "%s\n  [%s[%d] %s]", reason, MUS_LOC("streams"));
    return false;
  }
  bool compressed = mus_data_format_is_compressed(format);
  if (!mus_data_format_is_convertible(format) && !compressed) return false;
  if (facts.data_location < 0) return false;
  std::optional<std::int32_t> samples = interfaceSampleCount(path, facts);
  if (!samples) return false;
  sampleCount = *samples;
  waveFormat = shape.wave_format(chans, static_cast<std::uint32_t>(facts.srate), sizeof(WAVEFORMATEX));
  // The entry's samples over channels × rate, as mus_sound_duration has it,
  // but counted exactly in whole milliseconds.
  durationMs = whole_milliseconds(sampleCount, std::int64_t{chans} * waveFormat.nSamplesPerSec);
  // A file of 2 GiB or more: the record's 32-bit field holds its largest value.
  fileLength = static_cast<std::int32_t>(std::min(facts.true_file_length, max_interface_count));
  dataFormat = format;
  dataLocation = facts.data_location;
  presentSamples = samples_in_file(sampleCount, facts.true_file_length, dataLocation, format);
  unfinished = facts.unfinished == 1;
  commentStart = facts.comment_start;
  commentEnd = facts.comment_end;
  fullScaleWords = facts.full_scale_words == 1;
  if (compressed) {
    // The header's count is already held to the whole packets present.
    presentSamples = sampleCount;
    if (!decoded.open(descriptor, format, chans, dataLocation, sampleCount / chans)) return false;
  }
  return true;
}

// The header's sample count as the stream states it. A count beyond the
// interface's 32-bit range is refused with a report when the file holds that
// many samples, since the stream could not deliver them all; when the file
// holds fewer (a header that claims more than is there), the count is held at
// the largest the interface can state and reading ends with the file.
std::optional<std::int32_t> SoundFileReader::interfaceSampleCount(const char* path,
                                                                  const SoundFileEntry& facts) {
  std::int64_t samples = facts.samples;
  if (samples <= max_interface_count) return static_cast<std::int32_t>(samples);
  std::int64_t held = mus_bytes_to_samples(
      facts.data_format, std::max<std::int64_t>(facts.true_file_length - facts.data_location, 0));
  if (held > max_interface_count) {
    mus_report_error(
        mus_cant_open_file,
        "can't open %s: its %lld samples are more than the %lld a stream can count\n  [%s[%d] %s]", path,
        static_cast<long long>(std::min(samples, held)), static_cast<long long>(max_interface_count),
        MUS_LOC("streams"));
    return std::nullopt;
  }
  return static_cast<std::int32_t>(max_interface_count);
}

ResultCode SoundFileReader::Open(const char* path) { return openWith(path, mus_sound_open_input_with_facts); }

ResultCode SoundFileReader::OpenToDescribe(const char* path) {
  return openWith(path, mus_sound_open_to_describe);
}

ResultCode SoundFileReader::openWith(const char* path, int (*opened)(const char*, SoundFileEntry*)) {
  Close();
  if (path == nullptr) return ResultFailed;
  SoundFileEntry facts;
  descriptor = opened(path, &facts);
  if (descriptor == -1) return ResultFailed;
  if (!takeFileFacts(path, facts)) {
    closeDescriptor();
    return ResultFailed;
  }
  position = 0;
  isOpen = true;
  return ResultOk;
}

ResultCode SoundFileReader::Close() {
  if (!isOpen) return ResultNotOpen;
  isOpen = false;
  closeDescriptor();
  return ResultOk;
}

ResultCode SoundFileReader::GetSampleCount(std::int32_t* samples) {
  if (!isOpen) return ResultNotOpen;
  if (samples == nullptr) return ResultInvalidArgument;
  *samples = sampleCount;
  return ResultOk;
}

ResultCode SoundFileReader::GetDuration(std::int32_t* ms) {
  if (!isOpen) return ResultNotOpen;
  if (ms == nullptr) return ResultInvalidArgument;
  *ms = durationMs;
  return ResultOk;
}

// A header's sample count need not be a whole number of frames (a peer's
// NIST stereo file whose sample_count counts frames); the part frame at its
// end is never delivered.
std::int32_t SoundFileReader::wholeFrameSamples() const {
  return sampleCount - sampleCount % waveFormat.nChannels;
}

// The fraction of the whole frames read so far, so that the end of the data
// is 1.0. A file without samples is at its start.
ResultCode SoundFileReader::GetPosition(double* fraction) {
  if (!isOpen) return ResultNotOpen;
  if (fraction == nullptr) return ResultInvalidArgument;
  std::int32_t whole = wholeFrameSamples();
  *fraction = whole > 0 ? static_cast<double>(position) / static_cast<double>(whole) : 0.0;
  return ResultOk;
}

// The position is held on a frame boundary (rounded down), so that a
// multi-channel file never starts a read in the middle of a frame and
// swaps its channels. The seek counts frames; its result is not examined.
ResultCode SoundFileReader::SetPosition(double fraction) {
  if (!isOpen) return ResultNotOpen;
  if (!(fraction >= 0.0 && fraction <= 1.0)) return ResultInvalidArgument;
  // The last sample whose fraction, as GetPosition computes it, does not
  // exceed the one asked for.
  std::int64_t samples = sample_at_fraction(wholeFrameSamples(), fraction);
  samples -= samples % waveFormat.nChannels;
  position = static_cast<std::int32_t>(samples);
  // Compressed sound decodes its way there (a failure is made good by the
  // next Read, which starts again from there).
  if (decoded.is_open())
    decoded.seek(samples / waveFormat.nChannels);
  else
    mus_sound_seek_frame(descriptor, samples / waveFormat.nChannels, waveFormat.nChannels);
  return ResultOk;
}

ResultCode SoundFileReader::GetWaveFormat(WAVEFORMATEX* format) {
  if (format == nullptr) return ResultInvalidArgument;
  std::memcpy(format, &waveFormat, sizeof waveFormat);
  return ResultOk;
}

ResultCode SoundFileReader::GetFormatRecord(FormatRecord* record) {
  if (record == nullptr) return ResultInvalidArgument;
  record->providerId = providerId();
  std::memcpy(&record->waveFormat, &waveFormat, sizeof waveFormat);
  record->dataFormat = dataFormat;
  return ResultOk;
}

// A wanted format of 16-bit PCM must equal the record's waveFormat in all
// but cbSize (a record's format carries cbSize 18, a plain PCM format from
// the host 0). The wider shapes (24- and 32-bit PCM, 32-bit float) need the
// record's rate and channel count and the block alignment and byte rate of
// their own width; the reader then delivers that shape. Any other wanted
// format (8-bit PCM among them, which no reader delivers) is refused, and the
// reader keeps delivering 16-bit PCM.
bool SoundFileReader::SetFormat(const FormatRecord* record, const WAVEFORMATEX* wanted) {
  if (record == nullptr) return false;
  std::memcpy(&waveFormat, &record->waveFormat, sizeof waveFormat);
  dataFormat = record->dataFormat;
  shape = HostSampleShape();
  if (wanted == nullptr) return true;
  std::optional<HostSampleShape> asked = HostSampleShape::of(*wanted);
  if (!asked || *asked == HostSampleShape(mus_pcm_u8)) return false;
  if (*asked == HostSampleShape(mus_pcm_s16))
    return std::memcmp(&waveFormat, wanted, offsetof(WAVEFORMATEX, cbSize)) == 0;
  if (wanted->nChannels != waveFormat.nChannels || wanted->nSamplesPerSec != waveFormat.nSamplesPerSec)
    return false;
  if (wanted->nChannels == 0 || wanted->nChannels > asked->max_channels()) return false;
  WAVEFORMATEX exact = asked->wave_format(wanted->nChannels, wanted->nSamplesPerSec, 0);
  if (std::memcmp(&exact, wanted, offsetof(WAVEFORMATEX, cbSize)) != 0) return false;
  shape = *asked;
  return true;
}

bool SoundFileReader::DescribeFile(FormatRecordBody* body, FileInfoRecord* info) {
  if (body == nullptr || info == nullptr || !isOpen) return false;
  info->durationMs = durationMs;
  info->fileLength = fileLength;
  for (char* text : info->infoText) text[0] = '\0';
  std::memcpy(&body->waveFormat, &waveFormat, sizeof waveFormat);
  body->dataFormat = dataFormat;
  return true;
}

ResultCode SoundFileReader::GetFileDetails(FileDetailsRecord* details) {
  if (!isOpen) return ResultNotOpen;
  if (details == nullptr || details->size < FileDetailsMinBytes) return ResultInvalidArgument;
  details->flags =
      (unfinished ? FileDetailsUnfinished : 0) | (fullScaleWords ? FileDetailsFullScaleWords : 0);
  details->dataLocation = dataLocation;
  details->claimedSamples = sampleCount;
  details->presentSamples = presentSamples;
  SoundFileEntry comment{};
  comment.comment_start = commentStart;
  comment.comment_end = commentEnd;
  int commentBytes = mus_sound_comment_of(descriptor, comment, details->comment, FileDetailsCommentBytes);
  details->commentBytes = commentBytes > 0 ? static_cast<std::uint32_t>(commentBytes) : 0;
  if (commentBytes <= 0) details->comment[0] = '\0';
  std::memset(details->reserved, 0, sizeof details->reserved);
  return ResultOk;
}

ResultCode SoundFileReader::GetCues(FileCuesRecord* cues) {
  if (!isOpen) return ResultNotOpen;
  if (cues == nullptr || cues->size < FileCuesMinBytes) return ResultInvalidArgument;
  std::uint32_t size = cues->size;
  std::memset(cues, 0, FileCuesMinBytes);
  cues->size = size;
  SoundCues read{};
  if (mus_sound_cues_of(descriptor, &read) != 0) return ResultFailed;
  cues->markerCount = read.marker_count > 0 ? static_cast<std::uint32_t>(read.marker_count) : 0;
  for (int loop = 0; loop < 2; ++loop)
    cues->loops[loop] = {read.loops[loop].play_mode, read.loops[loop].begin_marker,
                         read.loops[loop].end_marker};
  static_assert(FileCueMarkerSlots == sound_cue_marker_slots && FileCueNameBytes == sound_cue_name_bytes);
  for (int i = 0; i < read.marker_count && i < sound_cue_marker_slots; ++i) {
    cues->markers[i].id = read.markers[i].id;
    cues->markers[i].positionFrames = read.markers[i].position_frames;
    std::memcpy(cues->markers[i].name, read.markers[i].name, FileCueNameBytes);
  }
  return ResultOk;
}
