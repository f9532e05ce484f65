// The dialog with providers of other shapes: one that offers nothing, and one
// whose DescribeFormat refuses some of its own records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog/dialog_layer.h"
#include "platform/dialog/scripted_source.h"
#include "plugin/module.h"
#include "providers/config_dialog_templates.h"
#include "providers/header_type_provider.h"

namespace {

char moduleAnchor;
constexpr std::uint32_t anyValue = 0xFFFFFFFF;

// A provider of mono 8000 Hz records in three codecs, of which it cannot
// describe data format 99; and one record at 16000 Hz that it cannot describe at all.
class PickyProvider final : public ProviderBase {
 public:
  std::uint32_t GetId() override { return 0x22220000; }
  ResultCode GetName(char* text, std::uint32_t size) override {
    if (text == nullptr || size < 6) return ResultInvalidArgument;
    std::strcpy(text, "Picky");
    return ResultOk;
  }
  ResultCode DescribeFormat(const FormatRecord* record, char* text, std::uint32_t size, std::uint32_t* rate,
                            std::uint32_t* secondRate, std::int32_t* channelIndex) override {
    if (record->dataFormat == 99 || size < 32) return ResultFailed;
    *rate = record->waveFormat.nSamplesPerSec;
    *secondRate = *rate;
    *channelIndex = record->waveFormat.nChannels - 1;
    std::snprintf(text, size, "Picky %d", record->dataFormat);
    return ResultOk;
  }
  ResultCode EnumerateFormats(const WAVEFORMATEX*, EnumerateCallback callback, CallbackUser user) override {
    const std::pair<std::uint32_t, std::int32_t> offered[] = {{8000, 1}, {8000, 99}, {8000, 5}, {16000, 99}};
    for (auto [rate, dataFormat] : offered) {
      FormatBlock block{};
      block.record.providerId = GetId();
      block.record.waveFormat = WAVEFORMATEX{1, 1, rate, 0, 0, 0, 18};
      block.record.dataFormat = dataFormat;
      callback(user, &block);
    }
    return ResultOk;
  }
  ResultCode GetExtensionInfo(std::uint32_t, ExtensionInfo*) override { return ResultInvalidArgument; }
  ResultCode CreateAuxiliaryObject(AuxiliaryObject**) override { return ResultFailed; }

 protected:
  ModuleReaderStream* makeReader() override { return nullptr; }
  WriterStream* makeWriter() override { return nullptr; }
};

const std::int32_t noCodecs[1] = {1};
StreamProvider* make_empty() { return new HeaderTypeProvider(noCodecs, 0, 0, "au", "Empty"); }
StreamProvider* make_picky() { return new PickyProvider; }
const ProviderMaker makers[] = {make_empty, make_picky};

class OddProvidersTest : public ::testing::Test {
 protected:
  void SetUp() override { module_process_attach_using(&moduleAnchor, makers, 2); }
  void TearDown() override {
    module_process_detach();
    module_unload();
  }
};

TEST_F(OddProvidersTest, ProviderWithoutCodecsLeavesNothingToConfirm) {
  sfdialog::ScriptedSource script;
  script
      .inspect([](HWND dialog) {
        EXPECT_EQ(sfdialog::list_texts(GetDlgItem(dialog, ProviderListId)),
                  (std::vector<std::string>{"Empty", "Picky"}));
        EXPECT_TRUE(sfdialog::list_texts(GetDlgItem(dialog, RateListId)).empty());
        EXPECT_EQ(sfdialog::list_selection(GetDlgItem(dialog, RateListId)), CB_ERR);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, ConfirmButtonId)));
      })
      .click(ConfirmButtonId);
  sfdialog::ScopedEventSource installed(script);
  EXPECT_EQ(GetProvider(0)->ShowConfigDialog(nullptr, nullptr, nullptr, anyValue, anyValue, nullptr, 0),
            ResultInvalidArgument);
  EXPECT_EQ(script.refused(), 1);
}

TEST_F(OddProvidersTest, RecordsTheProviderCannotDescribeGiveNoEntry) {
  sfdialog::ScriptedSource script;
  script.select(ProviderListId, 1)
      .inspect([](HWND dialog) {
        EXPECT_EQ(sfdialog::list_texts(GetDlgItem(dialog, RateListId)),
                  (std::vector<std::string>{"8000 Hz, mono"}));
        EXPECT_EQ(sfdialog::list_texts(GetDlgItem(dialog, CodecListId)),
                  (std::vector<std::string>{"Picky 1", "Picky 5"}));
      })
      .close_command();
  sfdialog::ScopedEventSource installed(script);
  EXPECT_EQ(GetProvider(1)->ShowConfigDialog(nullptr, nullptr, nullptr, anyValue, anyValue, nullptr, 0),
            ResultInvalidArgument);
}

}  // namespace
