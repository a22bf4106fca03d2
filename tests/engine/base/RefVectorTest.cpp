#include "base/Ref.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace eng;

namespace {

struct Item : Ref {
    int value = 0;
};

// The list as a plain vector of its members, in order.
std::vector<Item*> members(const RefVector<Item>& list) {
    std::vector<Item*> out;
    for (size_t i = 0; i < list.size(); ++i)
        out.push_back(list.at(i));
    return out;
}

// Random edits, each mirrored on a plain vector: the list must hold the same members in the same order,
// find the same (first) index, and keep exactly one reference per copy. Walks that remove as they go,
// as the battle's loop does, are mixed in, with duplicates and inserts far from the last edit.
TEST(RefVectorTest, EditsMatchAPlainVectorInOrderAndReferences) {
    std::vector<Item*> pool;
    for (int i = 0; i < 40; ++i) {
        pool.push_back(new Item);
        pool.back()->value = i;
    }
    std::mt19937 rng(11);
    RefVector<Item> list;
    std::vector<Item*> model;
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    for (int step = 0; step < 6000; ++step) {
        switch (rng() % 6) {
        case 0:
        case 1: {
            Item* item = pool[pick(pool.size())];
            list.pushBack(item);
            model.push_back(item);
            break;
        }
        case 2: {
            Item* item = pool[pick(pool.size())];
            size_t at = pick(model.size() + 1);
            list.insert(at, item);
            model.insert(model.begin() + static_cast<long>(at), item);
            break;
        }
        case 3: {
            Item* item = pool[pick(pool.size())];
            auto it = std::find(model.begin(), model.end(), item);
            ASSERT_EQ(list.indexOf(item), it == model.end() ? -1 : it - model.begin());
            ASSERT_EQ(list.contains(item), it != model.end());
            ASSERT_EQ(list.eraseObject(item), it != model.end());
            if (it != model.end()) model.erase(it);
            break;
        }
        case 4:
            if (!model.empty()) {
                size_t at = pick(model.size());
                list.erase(at);
                model.erase(model.begin() + static_cast<long>(at));
            }
            break;
        case 5: {
            // A walk by index with the count re-read, removing every member whose value is odd: the
            // follower of a removed member slides into its index and is skipped until the next walk.
            for (size_t i = 0; i < list.size(); ++i) {
                Item* item = list.at(i);
                ASSERT_EQ(item, model[i]);
                if (item->value % 2 == 1) {
                    list.eraseObject(item);
                    model.erase(std::find(model.begin(), model.end(), item));
                }
            }
            break;
        }
        }
        ASSERT_EQ(list.size(), model.size());
        if (step % 50 == 0) {
            ASSERT_EQ(members(list), model) << "step " << step;
        }
    }
    ASSERT_EQ(members(list), model);
    for (Item* item : pool) {
        const auto copies = static_cast<uint32_t>(std::count(model.begin(), model.end(), item));
        EXPECT_EQ(item->referenceCount(), 1 + copies);
    }
    // Copies, sorting and clearing keep the references honest too.
    RefVector<Item> copy = list;
    EXPECT_EQ(members(copy), model);
    copy.sort([](const Item* a, const Item* b) { return a->value < b->value; });
    std::stable_sort(model.begin(), model.end(),
                     [](const Item* a, const Item* b) { return a->value < b->value; });
    EXPECT_EQ(members(copy), model);
    copy.clear();
    list.clear();
    for (Item* item : pool) {
        EXPECT_EQ(item->referenceCount(), 1u);
        item->release();
    }
}

// A stable sort of a list sorted up to an appended tail (the children of a layer that gained nodes since
// the last draw) gives the same order as sorting the whole, ties kept in arrival order.
TEST(RefVectorTest, SortOfAnAppendedTailIsStable) {
    std::vector<Item*> pool;
    RefVector<Item> list;
    std::vector<Item*> model;
    for (int i = 0; i < 30; ++i) {
        pool.push_back(new Item);
        pool.back()->value = (i * 7) % 5;
    }
    auto less = [](const Item* a, const Item* b) { return a->value < b->value; };
    for (int i = 0; i < 20; ++i) {
        list.pushBack(pool[static_cast<size_t>(i)]);
        model.push_back(pool[static_cast<size_t>(i)]);
    }
    list.sort(less);
    std::stable_sort(model.begin(), model.end(), less);
    list.eraseObject(model[3]);
    model.erase(model.begin() + 3);
    for (int i = 20; i < 30; ++i) {
        list.pushBack(pool[static_cast<size_t>(i)]);
        model.push_back(pool[static_cast<size_t>(i)]);
    }
    list.sort(less);
    std::stable_sort(model.begin(), model.end(), less);
    EXPECT_EQ(members(list), model);
    list.clear();
    for (Item* item : pool)
        item->release();
}

} // namespace
