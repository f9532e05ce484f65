// The configuration dialog of every provider on the scripted source: the modal
// box and the page, list contents, the confirm button, the callback's records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dialog/dialog_layer.h"
#include "platform/dialog/scripted_source.h"
#include "plugin/module.h"
#include "providers/config_dialog_templates.h"
#include "sfplug/stream_provider.h"

namespace {

using sfdialog::ScriptedSource;

char moduleAnchor;
constexpr std::uint32_t anyValue = 0xFFFFFFFF;  // -1: any rate, either channel count

struct Confirmation {
  CallbackUser user;
  WAVEFORMATEX pcm;
  FormatBlock block;
};

std::vector<Confirmation> confirmations;

std::int32_t record_confirmation(CallbackUser user, const WAVEFORMATEX* pcm, const FormatBlock* block) {
  Confirmation seen{};
  seen.user = user;
  std::memcpy(&seen.pcm, pcm, sizeof seen.pcm);
  std::memcpy(&seen.block, block, sizeof seen.block);
  confirmations.push_back(seen);
  return 0;
}

WAVEFORMATEX pcm_format(std::uint16_t channels, std::uint32_t rate, std::uint32_t bytesPerSecond,
                        std::uint16_t block, std::uint16_t bits, std::uint16_t cbSize) {
  return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, bytesPerSecond, block, bits, cbSize};
}

void expect_format(const WAVEFORMATEX& actual, const WAVEFORMATEX& expected) {
  EXPECT_EQ(std::memcmp(&actual, &expected, sizeof expected), 0)
      << "tag " << actual.wFormatTag << " channels " << actual.nChannels << " rate " << actual.nSamplesPerSec
      << " bytes/s " << actual.nAvgBytesPerSec << " block " << actual.nBlockAlign << " bits "
      << actual.wBitsPerSample << " cbSize " << actual.cbSize;
}

std::vector<std::string> texts(HWND dialog, int listId) {
  return sfdialog::list_texts(GetDlgItem(dialog, listId));
}
int selection(HWND dialog, int listId) { return sfdialog::list_selection(GetDlgItem(dialog, listId)); }
bool confirm_enabled(HWND dialog) { return IsWindowEnabled(GetDlgItem(dialog, ConfirmButtonId)) != FALSE; }

std::vector<std::string> standard_rate_entries() {
  std::vector<std::string> entries;
  for (const char* channels : {"mono", "stereo"}) {
    for (int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000}) {
      entries.push_back(std::to_string(rate) + " Hz, " + channels);
    }
  }
  return entries;
}

class ConfigDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_process_attach(&moduleAnchor);
    confirmations.clear();
    windowsBefore = sfdialog::window_count();
  }
  void TearDown() override {
    EXPECT_EQ(sfdialog::window_count(), windowsBefore);
    module_process_detach();
    module_unload();
  }

  ResultCode run_box(ScriptedSource& script, const WAVEFORMATEX* source = nullptr,
                     std::uint32_t wantedRate = anyValue, std::uint32_t wantedChannels = anyValue,
                     ConfigCallback callback = record_confirmation) {
    sfdialog::ScopedEventSource installed(script);
    ResultCode result = GetProvider(0)->ShowConfigDialog(nullptr, nullptr, source, wantedRate, wantedChannels,
                                                         callback, 0x5150);
    EXPECT_EQ(script.pending(), 0u);
    return result;
  }

  int windowsBefore = 0;
};

TEST_F(ConfigDialogTest, BoxStartsOnTheFirstProviderWithEveryRateAndCodec) {
  ScriptedSource script;
  script.inspect([](HWND dialog) {
    EXPECT_EQ(sfdialog::window_text(dialog), "Select codec format...");
    EXPECT_EQ(texts(dialog, ProviderListId), (std::vector<std::string>{"AIFF/AIFC", "Sun", "IRCAM", "NIST"}));
    EXPECT_EQ(selection(dialog, ProviderListId), 0);
    EXPECT_EQ(texts(dialog, RateListId), standard_rate_entries());
    EXPECT_EQ(selection(dialog, RateListId), 0);
    std::vector<std::string> codecs = texts(dialog, CodecListId);
    ASSERT_EQ(codecs.size(), 14u);
    EXPECT_EQ(codecs[0], "AIFF\\AIFC Mono 8000 signed 8-bit");
    EXPECT_EQ(codecs[7], "AIFF\\AIFC Mono 8000 signed little-endian 24-bit");
    EXPECT_EQ(codecs[9], "AIFF\\AIFC Mono 8000 signed little-endian 24-bit");
    EXPECT_EQ(codecs[13], "AIFF\\AIFC Mono 8000 big-endian double");
    EXPECT_EQ(selection(dialog, CodecListId), 0);
    EXPECT_TRUE(confirm_enabled(dialog));
  });
  script.close_command();
  EXPECT_EQ(run_box(script), ResultInvalidArgument);
  EXPECT_TRUE(confirmations.empty());
}

TEST_F(ConfigDialogTest, ConfirmingTheFirstChoiceHandsBackPcmAndTheEnumeratedRecord) {
  ScriptedSource script;
  script.click(ConfirmButtonId);
  EXPECT_EQ(run_box(script), ResultOk);
  ASSERT_EQ(confirmations.size(), 1u);
  const Confirmation& seen = confirmations[0];
  EXPECT_EQ(seen.user, 0x5150u);
  expect_format(seen.pcm, pcm_format(1, 8000, 16000, 2, 16, 0));
  EXPECT_EQ(seen.block.record.providerId, 0x11120000u);
  expect_format(seen.block.record.waveFormat, WAVEFORMATEX{1, 1, 8000, 0, 0, 0, 18});
  EXPECT_EQ(seen.block.record.dataFormat, 3);
  FormatBlock zeros{};
  EXPECT_EQ(std::memcmp(seen.block.record.padding, zeros.record.padding, 2), 0);
  EXPECT_EQ(std::memcmp(seen.block.reserved, zeros.reserved, sizeof zeros.reserved), 0);
}

TEST_F(ConfigDialogTest, PcmSourceFormatReachesTheCallbackUnchanged) {
  // 22050 Hz stereo 8-bit: neither the rate nor the channels of the choice.
  WAVEFORMATEX source = pcm_format(2, 22050, 44100, 2, 8, 0);
  ScriptedSource script;
  script.select(CodecListId, 4).click(ConfirmButtonId);
  EXPECT_EQ(run_box(script, &source), ResultOk);
  ASSERT_EQ(confirmations.size(), 1u);
  expect_format(confirmations[0].pcm, source);
  EXPECT_EQ(confirmations[0].block.record.dataFormat, 1);
  EXPECT_EQ(confirmations[0].block.record.waveFormat.nSamplesPerSec, 8000u);
}

TEST_F(ConfigDialogTest, NonPcmSourceFormatIsReplacedByTheChoice) {
  WAVEFORMATEX source{3, 2, 22050, 176400, 8, 32, 0};  // IEEE float
  ScriptedSource script;
  script.select(RateListId, 12).click(ConfirmButtonId);  // 44100 Hz, stereo
  EXPECT_EQ(run_box(script, &source), ResultOk);
  ASSERT_EQ(confirmations.size(), 1u);
  expect_format(confirmations[0].pcm, pcm_format(2, 44100, 176400, 4, 16, 0));
}

TEST_F(ConfigDialogTest, WantedRateAndChannelsNarrowTheRatesWithoutAskingTheProvider) {
  ScriptedSource script;
  script
      .inspect([](HWND dialog) {
        EXPECT_EQ(texts(dialog, RateListId), (std::vector<std::string>{"44100 Hz, stereo"}));
        EXPECT_EQ(texts(dialog, CodecListId).size(), 14u);
      })
      .select(ProviderListId, 2)
      .inspect([](HWND dialog) {
        EXPECT_EQ(texts(dialog, RateListId), (std::vector<std::string>{"44100 Hz, stereo"}));
        EXPECT_EQ(texts(dialog, CodecListId),
                  (std::vector<std::string>{"IRCAM Stereo 44100 mu-Law", "IRCAM Stereo 44100 A-Law",
                                            "IRCAM Stereo 44100 signed big-endian 16-bit",
                                            "IRCAM Stereo 44100 signed big-endian 32-bit",
                                            "IRCAM Stereo 44100 big-endian float"}));
      })
      .click(ConfirmButtonId);
  EXPECT_EQ(run_box(script, nullptr, 44100, 2), ResultOk);
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_EQ(confirmations[0].block.record.providerId, 0x1113000Eu);
  EXPECT_EQ(confirmations[0].block.record.dataFormat, 2);
  expect_format(confirmations[0].pcm, pcm_format(2, 44100, 176400, 4, 16, 0));
}

TEST_F(ConfigDialogTest, RateNoProviderOffersLeavesNoCodecAndNoConfirm) {
  ScriptedSource script;
  script
      .inspect([](HWND dialog) {
        EXPECT_EQ(texts(dialog, RateListId),
                  (std::vector<std::string>{"44000 Hz, mono", "44000 Hz, stereo"}));
        EXPECT_TRUE(texts(dialog, CodecListId).empty());
        EXPECT_FALSE(confirm_enabled(dialog));
      })
      .click(ConfirmButtonId)  // refused: the button is disabled
      .select(RateListId, 1)
      .inspect([](HWND dialog) { EXPECT_FALSE(confirm_enabled(dialog)); })
      .click(CancelButtonId);
  EXPECT_EQ(run_box(script, nullptr, 44000), ResultInvalidArgument);
  EXPECT_EQ(script.refused(), 1);
  EXPECT_TRUE(confirmations.empty());
}

TEST_F(ConfigDialogTest, ChannelCountNobodyOffersLeavesTheRateListEmpty) {
  ScriptedSource script;
  script.inspect([](HWND dialog) {
    EXPECT_TRUE(texts(dialog, RateListId).empty());
    EXPECT_TRUE(texts(dialog, CodecListId).empty());
    EXPECT_FALSE(confirm_enabled(dialog));
  });
  EXPECT_EQ(run_box(script, nullptr, anyValue, 3), ResultInvalidArgument);
  EXPECT_TRUE(confirmations.empty());
}

TEST_F(ConfigDialogTest, CancelAndCloseEndTheBoxWithoutCallback) {
  for (bool cancel : {true, false}) {
    ScriptedSource script;
    script.select(ProviderListId, 1);
    if (cancel) {
      script.click(CancelButtonId);
    } else {
      script.close_command();
    }
    EXPECT_EQ(run_box(script), ResultInvalidArgument);
  }
  EXPECT_TRUE(confirmations.empty());
}

TEST_F(ConfigDialogTest, BoxThatCannotBeShownAnswersInvalidArgument) {
  sfdialog::set_terminal_enabled(false);
  ResultCode result =
      GetProvider(3)->ShowConfigDialog(nullptr, nullptr, nullptr, anyValue, anyValue, record_confirmation, 0);
  sfdialog::set_terminal_enabled(true);
  EXPECT_EQ(result, ResultInvalidArgument);
  EXPECT_TRUE(confirmations.empty());
}

TEST_F(ConfigDialogTest, MissingCallbackIsSkipped) {
  ScriptedSource script;
  script.click(ConfirmButtonId);
  EXPECT_EQ(run_box(script, nullptr, anyValue, anyValue, nullptr), ResultOk);
}

TEST_F(ConfigDialogTest, ChangingProviderAndRateRefillsTheLists) {
  ScriptedSource script;
  script.select(ProviderListId, 1)
      .inspect([](HWND dialog) {
        EXPECT_EQ(texts(dialog, RateListId), standard_rate_entries());
        std::vector<std::string> codecs = texts(dialog, CodecListId);
        ASSERT_EQ(codecs.size(), 12u);
        EXPECT_EQ(codecs[0], "Sun Mono 8000 mu-Law");
      })
      .select(RateListId, 12)
      .inspect([](HWND dialog) {
        std::vector<std::string> codecs = texts(dialog, CodecListId);
        ASSERT_EQ(codecs.size(), 12u);
        EXPECT_EQ(codecs[2], "Sun Stereo 44100 signed big-endian 16-bit");
        EXPECT_EQ(selection(dialog, CodecListId), 0);
      })
      .select(CodecListId, 2)
      .click(ConfirmButtonId);
  EXPECT_EQ(run_box(script), ResultOk);
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_EQ(confirmations[0].block.record.providerId, 0x11130000u);
  expect_format(confirmations[0].block.record.waveFormat, WAVEFORMATEX{1, 2, 44100, 0, 0, 0, 18});
  EXPECT_EQ(confirmations[0].block.record.dataFormat, 1);
}

TEST_F(ConfigDialogTest, EveryProviderShowsTheSameDialog) {
  for (std::uint32_t index = 0; index < 4; ++index) {
    ScriptedSource script;
    script.inspect([](HWND dialog) { EXPECT_EQ(selection(dialog, ProviderListId), 0); })
        .click(ConfirmButtonId);
    sfdialog::ScopedEventSource installed(script);
    EXPECT_EQ(GetProvider(index)->ShowConfigDialog(nullptr, nullptr, nullptr, anyValue, anyValue,
                                                   record_confirmation, index),
              ResultOk);
  }
  ASSERT_EQ(confirmations.size(), 4u);
  for (const Confirmation& seen : confirmations) EXPECT_EQ(seen.block.record.providerId, 0x11120000u);
}

class ConfigPageTest : public ConfigDialogTest {
 protected:
  void SetUp() override {
    ConfigDialogTest::SetUp();
    host = sfdialog::create_host_window("host", 300, 120);
    other = sfdialog::create_host_window("other", 100, 50);  // the active window
  }
  void TearDown() override {
    DestroyWindow(host);
    DestroyWindow(other);
    ConfigDialogTest::TearDown();
  }
  HWND show_page() {
    WindowHandle page = nullptr;
    EXPECT_EQ(
        GetProvider(1)->ShowConfigDialog(host, &page, nullptr, anyValue, anyValue, record_confirmation, 7),
        ResultOk);
    return static_cast<HWND>(page);
  }
  HWND host = nullptr;
  HWND other = nullptr;
};

TEST_F(ConfigPageTest, PageSitsInTheHostWindowCornerWithoutCaption) {
  HWND page = show_page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(GetParent(page), host);
  sfdialog::Rect rect = sfdialog::window_rect(page);
  EXPECT_EQ(rect.x, 0);
  EXPECT_EQ(rect.y, 0);
  EXPECT_EQ(rect.width, 222);
  EXPECT_EQ(rect.height, 87);
  DWORD style = static_cast<DWORD>(GetWindowLongA(page, GWL_STYLE));
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_POPUP), 0u);
  EXPECT_NE(style & WS_CHILD, 0u);
  EXPECT_TRUE(IsWindowVisible(page));
  EXPECT_EQ(sfdialog::active_window(), other);
  EXPECT_EQ(GetDlgItem(page, CancelButtonId), nullptr);
  EXPECT_EQ(sfdialog::window_text(GetDlgItem(page, ConfirmButtonId)), "Applay");
  EXPECT_TRUE(confirmations.empty());
}

TEST_F(ConfigPageTest, ApplayCallsBackAndWaitsForTheNextSelectionChange) {
  HWND page = show_page();
  ASSERT_NE(page, nullptr);
  HWND confirmButton = GetDlgItem(page, ConfirmButtonId);
  EXPECT_TRUE(sfdialog::user_click(confirmButton));
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_EQ(confirmations[0].user, 7u);
  EXPECT_EQ(confirmations[0].block.record.dataFormat, 3);
  EXPECT_FALSE(IsWindowEnabled(confirmButton));
  EXPECT_FALSE(sfdialog::user_click(confirmButton));

  EXPECT_TRUE(sfdialog::user_select(GetDlgItem(page, CodecListId), 1));
  EXPECT_TRUE(IsWindowEnabled(confirmButton));
  EXPECT_TRUE(sfdialog::user_click(confirmButton));
  ASSERT_EQ(confirmations.size(), 2u);
  EXPECT_EQ(confirmations[1].block.record.dataFormat, 7);

  // The close command and Cancel leave the page's work to its host.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(CancelButtonId, BN_CLICKED), 0);
  EXPECT_TRUE(IsWindow(page));
  EXPECT_EQ(confirmations.size(), 2u);
}

TEST_F(ConfigPageTest, DestroyingTheHostReleasesThePage) {
  HWND page = show_page();
  ASSERT_NE(page, nullptr);
  sfdialog::user_select(GetDlgItem(page, ProviderListId), 3);
  DestroyWindow(host);
  EXPECT_FALSE(IsWindow(page));
  host = nullptr;
}

TEST_F(ConfigPageTest, PageCannotBeCreatedInAWindowThatIsGone) {
  HWND gone = sfdialog::create_host_window("gone", 10, 10);
  DestroyWindow(gone);
  WindowHandle page = reinterpret_cast<WindowHandle>(0x1);
  EXPECT_EQ(
      GetProvider(0)->ShowConfigDialog(gone, &page, nullptr, anyValue, anyValue, record_confirmation, 0),
      ResultFailed);
  EXPECT_EQ(page, nullptr);
}

}  // namespace
