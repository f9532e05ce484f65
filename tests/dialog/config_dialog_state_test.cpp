// The dialog's state without its windows: the providers it takes from its
// source, and how many rate and codec entries it keeps.
#include "providers/config_dialog_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "providers/config_dialog.h"
#include "providers/provider_base.h"

namespace {

// Offers `count` mono records: at 8000 Hz in data formats 1..count, or (with
// `distinctRates`) at the rates 1000, 1001, ... in data format 1.
class ManyFormatsProvider final : public ProviderBase {
 public:
  ManyFormatsProvider(int count, bool distinctRates) : count_(count), distinctRates_(distinctRates) {}
  std::uint32_t GetId() override { return 0x33330000; }
  ResultCode GetName(char* text, std::uint32_t size) override {
    std::snprintf(text, size, "Many");
    return ResultOk;
  }
  ResultCode DescribeFormat(const FormatRecord* record, char* text, std::uint32_t size, std::uint32_t* rate,
                            std::uint32_t* secondRate, std::int32_t* channelIndex) override {
    *rate = *secondRate = record->waveFormat.nSamplesPerSec;
    *channelIndex = record->waveFormat.nChannels - 1;
    std::snprintf(text, size, "codec %d", record->dataFormat);
    return ResultOk;
  }
  ResultCode EnumerateFormats(const WAVEFORMATEX*, EnumerateCallback callback, CallbackUser user) override {
    for (int i = 1; i <= count_; ++i) {
      FormatBlock block{};
      block.record.providerId = GetId();
      auto rate = static_cast<std::uint32_t>(distinctRates_ ? 999 + i : 8000);
      block.record.waveFormat = WAVEFORMATEX{1, 1, rate, 0, 0, 0, 18};
      block.record.dataFormat = distinctRates_ ? 1 : i;
      callback(user, &block);
    }
    return ResultOk;
  }
  ResultCode GetExtensionInfo(std::uint32_t, ExtensionInfo*) override { return ResultInvalidArgument; }
  ResultCode CreateAuxiliaryObject(AuxiliaryObject**) override { return ResultFailed; }

 protected:
  ModuleReaderStream* makeReader() override { return nullptr; }
  WriterStream* makeWriter() override { return nullptr; }

 private:
  int count_;
  bool distinctRates_;
};

TEST(ConfigDialogState, ListsAtMostItsCapacityOfRatesAndCodecs) {
  struct Row {
    int offered;
    bool distinctRates;
    std::int32_t rates;
    std::int32_t codecs;
  };
  const Row rows[] = {
      {DialogMaxCodecs, false, 1, DialogMaxCodecs},
      {DialogMaxCodecs + 1, false, 1, DialogMaxCodecs},
      {DialogMaxRates, true, DialogMaxRates, 1},
      {DialogMaxRates + 1, true, DialogMaxRates, 1},
  };
  for (const Row& row : rows) {
    ManyFormatsProvider provider(row.offered, row.distinctRates);
    auto choices = std::make_unique<DialogChoices>();
    choices->providers[0] = &provider;
    choices->providerCount = 1;
    ASSERT_TRUE(choose_provider(*choices, 0));
    EXPECT_EQ(choices->rateCount, row.rates) << row.offered;
    ASSERT_TRUE(choose_rate(*choices, choices->rateCount - 1));
    EXPECT_EQ(choices->codecCount, row.codecs) << row.offered;
    // The last entry kept is the last one that fitted.
    FormatBlock block;
    WAVEFORMATEX pcm{};
    ASSERT_TRUE(confirmation(*choices, choices->codecCount - 1, block, pcm));
    EXPECT_EQ(block.record.providerId, 0x33330000u);
    EXPECT_EQ(block.record.dataFormat, row.distinctRates ? 1 : DialogMaxCodecs);
    EXPECT_EQ(pcm.nSamplesPerSec, row.distinctRates ? 999u + static_cast<std::uint32_t>(row.rates) : 8000u);
    EXPECT_FALSE(confirmation(*choices, choices->codecCount, block, pcm));
  }
}

StreamProvider* listed[3];
std::uint32_t listed_count() { return 3; }
StreamProvider* listed_at(std::uint32_t index) { return index < 3 ? listed[index] : nullptr; }

TEST(ConfigDialogState, TakesTheProvidersOfItsSourceSkippingNull) {
  ManyFormatsProvider first(1, false), second(1, false);
  listed[0] = &first;
  listed[1] = nullptr;
  listed[2] = &second;
  auto choices = std::make_unique<DialogChoices>();
  list_providers(*choices, ConfigDialogSource{listed_count, listed_at, nullptr});
  ASSERT_EQ(choices->providerCount, 2);
  EXPECT_EQ(choices->providers[0], &first);
  EXPECT_EQ(choices->providers[1], &second);
  EXPECT_FALSE(choose_provider(*choices, 2));
  EXPECT_FALSE(choose_provider(*choices, -1));

  list_providers(*choices, ConfigDialogSource{});  // no source: nothing to list
  EXPECT_EQ(choices->providerCount, 0);
  EXPECT_FALSE(choose_rate(*choices, 0));
}

}  // namespace
