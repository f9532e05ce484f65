// The sound-file table used by several threads at once: new paths, repeated
// questions and removals from every thread, so that the slots and the index
// grow, shrink and move under all of them together. Every answer is checked
// against the file it is about, and at the end the table must hold every
// path once, in a slot of its own. A missing lock shows here as a wrong
// answer, a lost or doubled entry, or a slot that holds another entry than
// its index says, also where no sanitizer watches.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sound/sound.h"
#include "sound/sound_table.h"
#include "support/bytes.h"
#include "support/sanitizers.h"
#include "support/sound_files.h"

namespace {

using fixture::Bytes;

constexpr int thread_count = 8;
constexpr int path_count = 96;  // 6 growths of the slots, 2 of the index
constexpr int rounds = fixture::thread_sanitized ? 4 : 300;

// Each file says who it is: its rate and channel count are its own.
struct Subject {
  std::string path;
  int srate;
  int chans;
  int frames;
};

Subject make_subject(const fixture::TempDir& dir, int i) {
  Subject subject;
  subject.srate = 8000 + i;
  subject.chans = 1 + i % 4;
  subject.frames = 1 + i;
  auto chans = static_cast<std::uint32_t>(subject.chans);
  auto frames = static_cast<std::uint32_t>(subject.frames);
  subject.path =
      dir.write("f" + std::to_string(i) + ".aif",
                fixture::aiff_file(chans, frames, 16, subject.srate, Bytes{}.zeros(frames * chans * 2)));
  return subject;
}

// The first answer about `subject` that is not its own, or empty.
std::string check_answers(const Subject& subject) {
  int srate = mus_sound_srate(subject.path.c_str());
  int chans = mus_sound_chans(subject.path.c_str());
  std::int64_t samples = mus_sound_samples(subject.path.c_str());
  if (srate == subject.srate && chans == subject.chans &&
      samples == std::int64_t{subject.frames} * subject.chans)
    return "";
  return subject.path + ": rate " + std::to_string(srate) + ", " + std::to_string(chans) + " channels, " +
         std::to_string(samples) + " samples";
}

TEST(SoundTableThreads, EveryThreadGetsItsOwnAnswersAndTheTableStaysWhole) {
  ASSERT_EQ(initialize_sound_layer(), 0);
  fixture::TempDir dir;
  // One pool of paths that every thread asks about and removes, each thread
  // in an order of its own: entries are stored, found, removed and stored
  // again by several threads at once.
  std::vector<Subject> pool;
  for (int i = 0; i < path_count; ++i) pool.push_back(make_subject(dir, i));

  std::vector<std::string> failures(thread_count);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      std::string& failure = failures[static_cast<std::size_t>(t)];
      for (int round = 0; round < rounds && failure.empty(); ++round) {
        for (int step = 0; step < path_count && failure.empty(); ++step) {
          const Subject& subject = pool[static_cast<std::size_t>((step * 7 + t * 13) % path_count)];
          failure = check_answers(subject);
          if ((step + t + round) % 3 == 0) discard_entry(subject.path.c_str());
        }
      }
      for (const Subject& subject : pool)
        if (failure.empty()) failure = check_answers(subject);
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < thread_count; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;

  // Every path of the pool once, each entry in the slot it names. (Entries
  // of other tests run in the same process may be there too.)
  std::set<std::string> expected;
  for (const Subject& subject : pool) expected.insert(subject.path);
  std::set<std::string> held;
  int entries = 0;
  for (int slot = 0; slot < sound_table_slot_count(); ++slot) {
    const SoundFileEntry* entry = sound_table_entry_at(slot);
    if (entry == nullptr) continue;
    EXPECT_EQ(entry->table_index, slot);
    EXPECT_EQ(sound_table_find(entry->name), entry) << entry->name;
    if (std::string(entry->name).rfind(dir.path() + "/", 0) != 0) continue;
    ++entries;
    held.insert(entry->name);
  }
  EXPECT_EQ(entries, path_count);
  EXPECT_EQ(held, expected);
}

// Every field of a copied entry but its name and slot, as a record of
// its own, so that two copies compare whole.
std::string record_of(const SoundFileEntry& facts) {
  std::string text;
  for (std::int64_t field : {facts.samples,
                             std::int64_t{facts.datum_size},
                             facts.data_location,
                             std::int64_t{facts.srate},
                             std::int64_t{facts.chans},
                             std::int64_t{facts.header_type},
                             std::int64_t{facts.data_format},
                             facts.true_file_length,
                             std::int64_t{facts.unfinished},
                             std::int64_t{facts.comment_start},
                             std::int64_t{facts.comment_end},
                             std::int64_t{facts.full_scale_words},
                             std::int64_t{facts.identity.regular},
                             facts.identity.size,
                             facts.identity.modified_ns,
                             facts.identity.changed_ns,
                             static_cast<std::int64_t>(facts.identity.device),
                             static_cast<std::int64_t>(facts.identity.file_number),
                             facts.header_bytes,
                             static_cast<std::int64_t>(facts.header_digest),
                             std::int64_t{facts.format_in_header}})
    text += std::to_string(field) + " ";
  return text;
}

// Lookups that copy an entry while other threads discard it and store it
// again: each copy is the whole record of one entry, made from its file,
// in a slot the table has. A lookup that copied without the table's lock
// would copy an entry being freed (its slot number and name overwritten by
// the allocator) or one being filled anew.
TEST(SoundTableThreads, LookupsRacingDiscardsCopyWholeRecords) {
  ASSERT_EQ(initialize_sound_layer(), 0);
  fixture::TempDir dir;
  constexpr int subjects = 4;
  constexpr int lookup_threads = 6;
  constexpr int discard_threads = 2;
  constexpr int lookups = fixture::thread_sanitized ? 500 : 40000;
  std::vector<Subject> pool;
  std::vector<std::string> expected;
  for (int i = 0; i < subjects; ++i) {
    pool.push_back(make_subject(dir, i));
    SoundFileEntry facts{};
    ASSERT_TRUE(entry_for_path(pool.back().path.c_str(), &facts));
    expected.push_back(record_of(facts));
  }

  std::vector<std::string> failures(lookup_threads);
  std::atomic<int> lookups_running{lookup_threads};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < lookup_threads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      std::string& failure = failures[static_cast<std::size_t>(t)];
      for (int i = 0; i < lookups && failure.empty(); ++i) {
        std::size_t which = static_cast<std::size_t>((i + t) % subjects);
        SoundFileEntry facts{};
        if (!entry_for_path(pool[which].path.c_str(), &facts)) {
          failure = pool[which].path + ": no entry";
        } else if (facts.name != nullptr || facts.table_index < 0 ||
                   facts.table_index >= sound_table_slot_count()) {
          failure = pool[which].path + ": slot " + std::to_string(facts.table_index);
        } else if (record_of(facts) != expected[which]) {
          failure = pool[which].path + ": " + record_of(facts) + "instead of " + expected[which];
        }
      }
      lookups_running.fetch_sub(1);
    });
  }
  for (int t = 0; t < discard_threads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = t; lookups_running.load() > 0; ++i)
        discard_entry(pool[static_cast<std::size_t>(i % subjects)].path.c_str());
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < lookup_threads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

}  // namespace
