// The list container: positions, the cursor behind index access, copies and
// the fatal error for a bad index.
#include "run_end_support.h"
#include "model/liste.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Checks Liste<int> against the plain vectors it should behave like. Make builds a list by
// appending and Contents reads it back by index, so most tests change a list and then compare its
// whole contents. Tables of cases cover the edges of each operation, a long random run mixes the
// operations, and a death test covers bad indexes. Since index access moves a cursor inside the
// list, the order of reads and changes is part of what is tested.
Liste<int> Make(const std::vector<int>& values) {
  Liste<int> list;
  for (int v : values) list.Append(v);
  return list;
}

// Takes the list by non-const reference and reads through the non-const index operator, so a call
// may move the list's cursor.
std::vector<int> Contents(Liste<int>& list) {
  std::vector<int> values;
  for (int i = 0; i < list.anzahl; ++i) values.push_back(list[i]);
  return values;
}

TEST(Liste, InsertPlacesTheElementOrRefusesABadPosition) {
  struct Case {
    int position;
    int result;
    std::vector<int> after;
  };
  // Insert returns the position used, or -1 with the list unchanged. With three elements position
  // 3 is still good, as it appends; 4 is the first one refused.
  const Case cases[] = {
      {0, 0, {99, 10, 20, 30}},  {1, 1, {10, 99, 20, 30}}, {3, 3, {10, 20, 30, 99}},
      {4, -1, {10, 20, 30}},     {-1, -1, {10, 20, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    Liste<int> list = Make({10, 20, 30});
    EXPECT_EQ(list.Insert(99, c.position), c.result);
    EXPECT_EQ(Contents(list), c.after);
    EXPECT_EQ(list.anzahl, static_cast<int>(c.after.size()));
  }
}

TEST(Liste, InsertingAtTheFrontReversesTheOrder) {
  Liste<int> list;
  // In the empty list position 0 is the front and the end at once, so this insert has to set both.
  list.Insert(1, 0);
  list.Insert(2, 0);
  list.Insert(3, 0);
  EXPECT_EQ(Contents(list), (std::vector<int>{3, 2, 1}));
}

TEST(Liste, EraseRemovesTheElementOrRefusesABadPosition) {
  struct Case {
    int position;
    int result;
    std::vector<int> after;
  };
  // Erase returns 1 or 0, not a position, and refuses 3, which Insert accepts. Erasing position 2
  // removes the last element: the end must move back to 20, or the append below would be lost.
  const Case cases[] = {
      {0, 1, {20, 30}}, {1, 1, {10, 30}}, {2, 1, {10, 20}}, {3, 0, {10, 20, 30}}, {-1, 0, {10, 20, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    Liste<int> list = Make({10, 20, 30});
    EXPECT_EQ(list.Erase(c.position), c.result);
    EXPECT_EQ(Contents(list), c.after);
    // The end of the list must still be right: append after the change.
    list.Append(77);
    std::vector<int> expected = c.after;
    expected.push_back(77);
    EXPECT_EQ(Contents(list), expected);
  }
}

TEST(Liste, ErasingTheOnlyElementLeavesAnEmptyListThatStillWorks) {
  Liste<int> list = Make({5});
  EXPECT_EQ(list.Erase(0), 1);
  EXPECT_EQ(list.anzahl, 0);
  EXPECT_EQ(list.Erase(0), 0);
  // Append returns the new element's position, so 0 shows that the list counts from the start
  // again.
  EXPECT_EQ(list.Append(6), 0);
  EXPECT_EQ(list.Insert(4, 0), 0);
  EXPECT_EQ(Contents(list), (std::vector<int>{4, 6}));
}

// Random inserts, erases, reads and searches against a vector: whatever the
// cursor and the tail pointer do, every answer must be the vector's.
TEST(Liste, BehavesLikeAnArrayUnderAnyMixOfOperations) {
  // A fixed seed, used without a distribution, gives the same steps on every platform, so a
  // reported step number can be reproduced.
  std::mt19937 random(12345);
  Liste<int> list;
  std::vector<int> model;
  for (int step = 0; step < 20000; ++step) {
    int size = static_cast<int>(model.size());
    // Out of ten choices, 0 to 2 insert, 3 and 4 erase, 5 to 8 read and 9 searches. Inserts
    // outnumber erases, so the list tends to grow.
    int choice = static_cast<int>(random() % 10);
    // Gives -1 to size: for three elements the remainder is 0 to 4 and the position -1 to 3. The
    // cast comes before the subtraction, so that -1 does not wrap round as an unsigned number.
    int position = static_cast<int>(random() % (size + 2)) - 1;
    // Only 50 values, so duplicates are common and Search has to pick the first of them.
    int value = static_cast<int>(random() % 50);
    if (choice < 3) {
      int expected = position >= 0 && position <= size ? position : -1;
      // ASSERT, not EXPECT: once the list and the vector differ, all later steps would fail as
      // well.
      ASSERT_EQ(list.Insert(value, position), expected) << "step " << step;
      if (expected >= 0) model.insert(model.begin() + position, value);
    } else if (choice < 5) {
      int expected = position >= 0 && position < size ? 1 : 0;
      ASSERT_EQ(list.Erase(position), expected) << "step " << step;
      if (expected) model.erase(model.begin() + position);
    } else if (choice < 9) {
      // Bad positions are skipped here, because reading one ends the program.
      if (position >= 0 && position < size) {
        ASSERT_EQ(list[position], model[position]) << "step " << step;
        // The const index operator is an overload of its own and must give the same answer.
        const Liste<int>& constant = list;
        ASSERT_EQ(constant[position], model[position]) << "step " << step;
      }
    } else {
      int expected = -1;
      for (int i = 0; i < size && expected < 0; ++i)
        if (model[i] == value) expected = i;
      ASSERT_EQ(list.Search(value), expected) << "step " << step;
    }
    ASSERT_EQ(list.anzahl, static_cast<int>(model.size()));
  }
}

TEST(Liste, ReadsForwardAndBackwardInALongList) {
  std::vector<int> values;
  for (int i = 0; i < 100; ++i) values.push_back(i * 3);
  Liste<int> list = Make(values);
  // One step forward, a step back, jumps to both ends, the same index twice and the one just
  // before it: each way an index can lie relative to the cursor.
  for (int index : {5, 6, 2, 99, 98, 0, 50, 50, 49})
    EXPECT_EQ(list[index], values[index]) << index;
}

TEST(Liste, SearchFindsTheFirstEqualElement) {
  Liste<int> list = Make({4, 7, 9, 7});
  EXPECT_EQ(list.Search(7), 1);
  EXPECT_EQ(list.Search(4), 0);
  EXPECT_EQ(list.Search(8), -1);
  Liste<int> empty;
  EXPECT_EQ(empty.Search(7), -1);
}

TEST(Liste, StoresCopiesAndHandsOutReferencesToThem) {
  Liste<int> list;
  int element = 5;
  list.Append(element);
  element = 6;
  EXPECT_EQ(list[0], 5);
  // Writing through the reference must change the element in the list, not a copy.
  int& stored = list[0];
  stored = 8;
  list.Insert(1, 0);  // nodes never move: the reference stays valid
  EXPECT_EQ(stored, 8);
  EXPECT_EQ(list[1], 8);
}

TEST(Liste, CopiesAndAssignmentsAreIndependent) {
  Liste<int> original = Make({1, 2, 3});
  original[1];  // leave the cursor inside the list
  Liste<int> copied(original);
  Liste<int> assigned;
  assigned = original;
  // The original changes at both ends, so a copy that shared nodes with it would show the change.
  original.Erase(0);
  original.Append(9);
  EXPECT_EQ(Contents(copied), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Contents(assigned), (std::vector<int>{1, 2, 3}));
  copied.Append(4);
  assigned.Insert(0, 0);
  EXPECT_EQ(Contents(copied), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Contents(assigned), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(Contents(original), (std::vector<int>{2, 3, 9}));

  Liste<int>& same = assigned;
  // An assignment that emptied its target before copying would lose all the elements here.
  assigned = same;
  EXPECT_EQ(Contents(assigned), (std::vector<int>{0, 1, 2, 3}));

  // Assigning an empty list must reset the end as well, or the next append would hang on to an old
  // node.
  assigned = Liste<int>();
  EXPECT_EQ(assigned.anzahl, 0);
  assigned.Append(3);
  EXPECT_EQ(Contents(assigned), (std::vector<int>{3}));
}

TEST(Liste, ListsAreEqualWhenEveryElementIs) {
  struct Case {
    std::vector<int> a, b;
    int equal;
  };
  // The shorter list stands once on each side, so a comparison that stops at the end of either one
  // is caught.
  const Case cases[] = {
      {{}, {}, 1},           {{1, 2}, {1, 2}, 1},     {{1, 2}, {1, 2, 3}, 0},
      {{1, 2, 3}, {1, 2}, 0}, {{1, 2, 3}, {1, 5, 3}, 0}, {{1}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.a) + " vs " + ::testing::PrintToString(c.b));
    EXPECT_EQ(Make(c.a) == Make(c.b), c.equal);
  }
}

TEST(ListeDeathTest, ABadIndexEndsTheProgramWithError201) {
  // Index 0 is already bad in an empty list, and 3 is the first bad one after three elements.
  const struct {
    std::vector<int> values;
    int index;
  } cases[] = {{{}, 0}, {{}, -1}, {{1, 2, 3}, 3}, {{1, 2, 3}, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    Liste<int> list = Make(c.values);
    EXPECT_RUN_EXIT((void)list[c.index], ::testing::ExitedWithCode(201), "");
    const Liste<int>& constant = list;
    EXPECT_RUN_EXIT((void)constant[c.index], ::testing::ExitedWithCode(201), "");
  }
}

}  // namespace
