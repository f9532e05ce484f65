// The recognition dispatcher: entry points, the first-read failures, the
// order of the magic tests, the raw reader and the MIDI sample dump.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "header_fixtures.h"
#include "io/os_calls.h"

namespace {

using fixture::Bytes;
using header_test::HeaderReadTest;
using header_test::reports;

class Recognize : public HeaderReadTest {};

TEST_F(Recognize, EmptyFileIsAReadFailureNamingThePath) {
  EXPECT_EQ(read(Bytes{}, "empty.snd"), -1);
  EXPECT_EQ(last_code(), mus_header_read_failed);
  EXPECT_EQ(last_error().rfind(path_ + ": attempt to read header of an empty file!\n  [headers[", 0), 0u)
      << last_error();
}

TEST_F(Recognize, DescriptorEntryPointCarriesNoName) {
  std::string path = dir_.write("empty", Bytes{});
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read_header_from_descriptor(fd), -1);
  close(fd);
  EXPECT_EQ(last_error().rfind("attempt to read header of an empty file!", 0), 0u) << last_error();
}

TEST_F(Recognize, MissingFileCannotBeOpened) {
  std::string path = dir_.file("absent.aif");
  EXPECT_EQ(read_header_from_path(path.c_str()), -1);
  EXPECT_EQ(last_code(), mus_cant_open_file);
  EXPECT_EQ(
      last_error().rfind("can't read header of " + path + ": No such file or directory\n  [headers[", 0), 0u)
      << last_error();
}

// A close that fails after closing, as a network file system's may when it
// writes back late.
int close_then_fail(int descriptor) {
  ::close(descriptor);
  errno = EIO;
  return -1;
}

// The header was read, but the close failed: the read answers -1 and says
// which file and why, in the system's words; with a close that works the
// same file reads as usual and nothing is reported.
TEST_F(Recognize, FailedCloseNamesTheFileAndTheReason) {
  Bytes sun = Bytes{}.text(".snd").be32(24).be32(8).be32(3).be32(8000).be32(1).zeros(8);
  mus_close_function_t previous = mus_set_close_function(close_then_fail);
  int result = read(sun, "closing.snd");
  mus_set_close_function(previous);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(last_code(), mus_cant_close_file);
  EXPECT_EQ(last_error().rfind("can't close " + path_ + ": Input/output error\n  [headers[", 0), 0u)
      << last_error();
  reports().clear();
  EXPECT_EQ(read(sun, "closing.snd"), 0);
  EXPECT_EQ(mus_header_type(), mus_next);
  EXPECT_TRUE(reports().empty());
}

TEST_F(Recognize, OneToThreeBytesAreRaw) {
  for (int length = 1; length <= 3; ++length) {
    SCOPED_TRACE(length);
    ASSERT_EQ(read(Bytes{}.text(std::string(".sn").substr(0, static_cast<std::size_t>(length)))), 0);
    EXPECT_EQ(mus_header_type(), mus_raw);
    EXPECT_EQ(mus_header_srate(), 44100);
    EXPECT_EQ(mus_header_chans(), 2);
    EXPECT_EQ(mus_header_data_format(), mus_bshort);
    EXPECT_EQ(mus_header_data_location(), 0);
    EXPECT_EQ(mus_header_samples(), length / 2);
    EXPECT_EQ(mus_header_true_file_length(), length);
  }
}

TEST_F(Recognize, ShortFilesOfAKnownKindAreTruncated) {
  struct Case {
    Bytes bytes;
    std::string text;
  };
  const Case cases[] = {
      {Bytes{}.text(".snd").zeros(16), "NeXT header truncated? read only 20 bytes"},
      {Bytes{}.text("FORM").be32(4), "AIFF header truncated? read only 8 bytes"},
      {Bytes{}.text("RIFF").le32(4).text("WA"), "RIFF header truncated? read only 10 bytes"},
      {Bytes{}.be32(0x0002A364).zeros(12), "IRCAM header truncated? read only 16 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read(c.bytes), -1);
    EXPECT_EQ(last_code(), mus_header_read_failed);
    EXPECT_EQ(last_error().rfind(path_ + ": " + c.text + "\n  [headers[", 0), 0u) << last_error();
  }
}

TEST_F(Recognize, UnknownFormAndRiffKindsAreNotedNotReported) {
  EXPECT_EQ(read(fixture::container("FORM", "XYZW", Bytes{}.zeros(20))), -1);
  EXPECT_EQ(mus_header_type(), -1);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(messages().rfind(path_ + ": unrecognized \"FORM\" (i.e. AIFF) header\n  [headers[", 0), 0u)
      << messages();

  EXPECT_EQ(read(fixture::container("RIFF", "XYZW", Bytes{}.zeros(20), fixture::Order::little)), -1);
  EXPECT_EQ(mus_header_type(), -1);
  EXPECT_NE(messages().find(path_ + ": unrecognized \"RIFF\" (i.e. 'wave') header\n  [headers["),
            std::string::npos);
}

// Every test of the recognition order, each fixture padded with zeros to 256
// bytes, with the header type it must give.
struct MagicCase {
  const char* label;
  Bytes bytes;
  int header_type;
};

Bytes at(std::size_t offset, const std::string& text) { return Bytes{}.put_text(offset, text).pad_to(256); }

std::vector<MagicCase> magic_cases() {
  using namespace std::string_literals;
  return {
      {"next", at(0, ".snd"), mus_next},
      {"next short magic", at(0, ".sd\0"s), mus_next},
      {"aiff", at(0, "FORM\0\0\0\4AIFF"s), mus_aiff},
      {"aifc", at(0, "FORM\0\0\0\4AIFC"s), mus_aifc},
      {"8svx",
       at(0,
          "FORM\0\0\0\4"
          "8SVX"s),
       mus_svx8},
      {"maud", at(0, "FORM\0\0\0\4MAUD"s), mus_maud},
      {"csl", at(0, "FORMDS16"), mus_csl},
      {"riff", at(0, "RIFF\4\0\0\0WAVE"s), mus_riff},
      {"rifx", at(0, "RIFX\0\0\0\4WAVE"s), mus_riff},
      {"soundfont", at(0, "RIFF\4\0\0\0sfbk"s), mus_soundfont},
      {"avi", at(0, "RIFF\4\0\0\0AVI "s), mus_avi},
      {"ircam 1 le", at(0, "\x64\xA3\x01\0"s), mus_ircam},
      {"ircam 2 be", at(0, "\0\x02\xA3\x64"s), mus_ircam},
      {"ircam 2 le", at(0, "\x64\xA3\x02\0"s), mus_ircam},
      {"ircam 3 le", at(0, "\x64\xA3\x03\0"s), mus_ircam},
      {"ircam 4 be", at(0, "\0\x04\xA3\x64"s), mus_ircam},
      {"nist", at(0, "NIST_1A\n   1024\n"), mus_nist},
      {"smp", at(0, "SOUND SAMPLE"), mus_smp},
      {"sndt", at(0, "SOUND\x1A"), mus_sndt},
      {"voc", at(0, "Creative Voice File"), mus_voc},
      {"avr", at(0, "2BIT"), mus_avr},
      {"sound designer 1", at(0, "\x05\x38"), mus_sound_designer_1},
      {"psion", at(0, "ALawSoundFile**"), mus_psion},
      {"gravis", at(0, "GF1PATCH110"), mus_gravis_ultrasound_patch},
      {"comdisco", at(0, "$SIGNAL_FILE 9"), mus_comdisco_spw_signal},
      {"goldwave", at(0, "GOLD SAMPLE"), mus_goldwave_sample},
      {"diamondware", at(0, "DiamondWare"), mus_diamondware},
      {"srfs", at(0, "SRFS"), mus_srfs},
      {"csre", at(0, "CSRE40"), mus_csre_adf},
      {"snack", at(0, "file=samp"), mus_snack_smp},
      {"midi sample dump", at(0, "\xF0\x7E\x05\x01"s), mus_midi_sample_dump},
      {"esps", at(16, "\0\0\x6A\x1A"s), mus_esps},
      {"sppack", at(252, "\x40\xC3"), mus_sppack},
      {"hcom", at(65, "FSSD").put_text(128, "HCOM"), mus_hcom},
      {"inrs", Bytes{}.be32(0x7A470000).pad_to(256), mus_inrs},
      {"inrs swapped", Bytes{}.le32(0xCB460020).pad_to(256), mus_inrs},
      {"mus10", Bytes{}.be32(0xAAAAAAAA).pad_to(256), mus_mus10},
      {"ieee text", at(0, "%//\n"), mus_ieee_text},
      {"ieee text dashes", at(0, "%---"), mus_ieee_text},
      {"dvsm", at(0, "DVSM"), mus_dvsm},
      {"pvf1", at(0, "PVF1\n"), mus_portable_voice_format},
      {"pvf2", at(0, "PVF2\n"), mus_portable_voice_format},
      {"realaudio", at(0, ".ra\xFD"), mus_realaudio},
      {"midi", at(0, "MThd"), mus_midi},
      {"esignal", at(0, "Esignal\n"), mus_esignal},
      {"sbstudio", at(0, "SND "), mus_sbstudioii},
      {"farandole", at(0, "FSM\xFE"), mus_farandole},
      {"sample dump", at(0, "SDX:"), mus_sample_dump},
      {"delusion", at(0, "DDSF"), mus_delusion},
      {"tx16", at(0, "LM8953"), mus_tx_16},
      {"sy85", at(0, "SY85"), mus_sy_85},
      {"sy99", at(0, "SY80"), mus_sy_99},
      {"kurzweil", at(0, "PRAM"), mus_kurzweil_2000},
      {"ultratracker", at(35, "UWFD"), mus_ultratracker},
      {"digiplayer", at(76, "SCRS"), mus_digiplayer_st3},
      {"covox", at(0, "\xFF\x55\xFF\xAA"), mus_covox_v8},
      {"paris big-endian", at(0, " paf"), mus_ensoniq_paris},
      {"paris little-endian", at(0, "fap "), mus_ensoniq_paris},
      {"digitracker", at(0, "DSPL"), mus_digitracker_spl},
      {"deskmate", at(0, "\x1A\0"s), mus_deskmate},
      {"deskmate 2500", at(44, "\x1A\x80"), mus_deskmate_2500},
      {"adc ogi", Bytes{}.le32(0x01000800).pad_to(256), mus_adc_ogi},
      {"omf", at(0, "\xFF\xFF\xFF\xFF").put_text(12, "FORM"), mus_omf},
      {"quicktime", at(0, "\0\0\0\0mdat"s), mus_quicktime},
      {"asf", at(0, "\xD1\x29\xE2\xD6\xDA\x35\xD1\x11\x90\x34\0\xA0\xC9\x03\x49\xBE"s), mus_asf},
      {"nothing known", at(0, "hello"), mus_raw},
      {"fssd without hcom", at(65, "FSSD"), mus_raw},
      {"sppack magic cut by the end of the file", Bytes{}.pad_to(252).u8(0x40), mus_raw},
  };
}

TEST_F(Recognize, EachMagicGivesItsHeaderType) {
  for (const MagicCase& c : magic_cases()) {
    SCOPED_TRACE(c.label);
    read(c.bytes);
    EXPECT_EQ(mus_header_type(), c.header_type);
  }
}

TEST_F(Recognize, TypesThatCannotBeReadAnswerMinusOneSilently) {
  for (int type : {mus_hcom, mus_mus10, mus_ieee_text, mus_dvsm, mus_realaudio, mus_midi, mus_esignal}) {
    for (const MagicCase& c : magic_cases()) {
      if (c.header_type != type) continue;
      SCOPED_TRACE(c.label);
      EXPECT_EQ(read(c.bytes), -1);
      EXPECT_EQ(mus_header_type(), type);
    }
  }
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(messages(), "");
}

TEST_F(Recognize, ShortFileIsRawWhateverThePreviousFileLeftInTheBuffer) {
  read(at(252, "\x40\xC3"));
  ASSERT_EQ(mus_header_type(), mus_sppack);
  EXPECT_EQ(read(Bytes{}.zeros(100)), 0);
  EXPECT_EQ(mus_header_type(), mus_raw);
  EXPECT_EQ(mus_header_samples(), 50);
}

TEST_F(Recognize, RawFileAfterAiffKeepsNothingOfIt) {
  using fixture::chunk;
  Bytes inst = Bytes{}.u8(60).u8(0).zeros(6).be16(1).be16(1).be16(2).be16(0).be16(0).be16(0);
  Bytes aiff = fixture::container("FORM", "AIFF",
                                  chunk("COMM", header_test::comm_content(1, 10, 16, 8000))
                                      .append(chunk("APPL", Bytes{}.text("CLM ").text("a comment")))
                                      .append(chunk("INST", inst))
                                      .append(chunk("SSND", header_test::ssnd_content(0, 20))));
  ASSERT_EQ(read(aiff), 0);
  ASSERT_EQ(mus_header_loop_mode(0), 1);
  ASSERT_NE(mus_header_comment_start(), 0);
  ASSERT_EQ(read(Bytes{}.text("plain bytes, no header")), 0);
  EXPECT_EQ(mus_header_type(), mus_raw);
  EXPECT_EQ(mus_header_data_location(), 0);
  EXPECT_EQ(mus_header_comment_start(), 0);
  EXPECT_EQ(mus_header_loop_mode(0), 0);
}

TEST_F(Recognize, MidiSampleDumpIsReadInPlace) {
  // Period 22675 ns = 0x5893: 7-bit groups 0x13, 0x31, 0x01. 1000 samples = 0x68, 0x07, 0.
  Bytes dump = Bytes{0xF0, 0x7E, 0x00, 0x01, 0x00, 0x00, 0x10, 0x13, 0x31, 0x01, 0x68, 0x07, 0x00}.zeros(20);
  ASSERT_EQ(read(dump), 0);
  EXPECT_EQ(mus_header_type(), mus_midi_sample_dump);
  EXPECT_EQ(mus_header_chans(), 1);
  EXPECT_EQ(mus_header_srate(), 44101);  // 10^9 / 22675, truncated
  EXPECT_EQ(mus_header_samples(), 1000);
  EXPECT_EQ(mus_header_data_format(), -1);
  EXPECT_EQ(mus_header_true_file_length(), 33);
}

TEST_F(Recognize, MidiSampleDumpWithoutPeriodOrCountBytes) {
  ASSERT_EQ(read(Bytes{0xF0, 0x7E, 0x00, 0x01, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x68, 0x07, 0x00}), 0);
  EXPECT_EQ(mus_header_srate(), 0);  // a period of 0
  ASSERT_EQ(read(Bytes{0xF0, 0x7E, 0x00, 0x01, 0x00, 0x00, 0x10, 0x13}), 0);
  EXPECT_EQ(mus_header_srate(), 0);
  EXPECT_EQ(mus_header_samples(), 0);
  EXPECT_EQ(mus_header_true_file_length(), 8);
}

TEST(HeaderTypeName, NamesAndUnknownCodes) {
  EXPECT_STREQ(mus_header_type_name(mus_next), "Sun");
  EXPECT_STREQ(mus_header_type_name(mus_raw), "raw (no header)");
  EXPECT_STREQ(mus_header_type_name(mus_aiff), "AIFF");
  EXPECT_STREQ(mus_header_type_name(mus_asf), "asf");
  EXPECT_STREQ(mus_header_type_name(mus_portable_voice_format), "Portable Voice Format");
  EXPECT_STREQ(mus_header_type_name(61), "unknown");
  EXPECT_STREQ(mus_header_type_name(-1), "unknown");
  for (int code = 0; code < mus_header_type_count; ++code) EXPECT_NE(mus_header_type_name(code), nullptr);
}

}  // namespace
