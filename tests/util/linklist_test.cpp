/*
 * Exercises the singly linked list of data pointers: building, inserting by position, by key and
 * in sorted order, finding, removing, unlinking, copying, freeing and allocating nodes as one
 * array. Values flattens a list into ints so the tests can compare whole lists at once. The
 * ListTest fixture keeps a pool of ints that nodes point into and frees its list_ in the
 * destructor. Every call that can change the head returns the new head, and the tests always store
 * it back. Each table case rebuilds its list so that no case sees another's result.
 */
#include "util/linklist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Reads each node's data as an int, so it must only be given lists whose every node points to an
// int; a null list gives an empty vector.
std::vector<int> Values(const LinkList *list) {
    std::vector<int> out;
    for (; list; list = list->next)
        out.push_back(*static_cast<int *>(list->data));
    return out;
}

TEST(LinkList, InsertAtPositions) {
    int p = 1, q = 2, r = 3, x = 9;
    struct Case {
        int position;
        std::vector<int> expected;
    };
    // Position 0 goes in front and 2 goes before the third node; 3 equals the length, and 7 and -1
    // are out of range, all expected to append at the end.
    for (const Case &c : std::vector<Case>{{0, {9, 1, 2, 3}},
                                           {2, {1, 2, 9, 3}},
                                           {3, {1, 2, 3, 9}},
                                           {7, {1, 2, 3, 9}},
                                           {-1, {1, 2, 3, 9}}}) {
        LinkList *list = LinkAppend(LinkAppend(LinkNew(&p), &q), &r);
        // The result is stored back because inserting at 0 makes the new node the head.
        list = LinkInsertAt(list, c.position, &x);
        EXPECT_EQ(Values(list), c.expected) << "position " << c.position;
        LinkFree(list);
    }
    // A null list with any position becomes a one-node list.
    LinkList *single = LinkInsertAt(nullptr, 3, &x);
    EXPECT_EQ(Values(single), std::vector<int>{9});
    LinkFree(single);
}

// A list of pointers into a fixed set of ints, built from their values.
class ListTest : public ::testing::Test {
  protected:
    // LinkFree is enough here because the data lives in pool_, not on the heap.
    ~ListTest() override { LinkFree(list_); }
    // pool_ holds the value i at index i, so P(v) is &pool_[v] for 0 to 9; any other value records
    // a test failure and yields null.
    int *P(int v) {
        for (int &x : pool_)
            if (x == v)
                return &x;
        ADD_FAILURE() << "no value " << v;
        return nullptr;
    }
    // Frees and resets the old list first, so each case starts fresh; appending keeps the order of
    // values.
    void Build(const std::vector<int> &values) {
        LinkFree(list_);
        list_ = nullptr;
        for (int v : values)
            list_ = LinkAppend(list_, P(v));
    }
    int pool_[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    LinkList *list_ = nullptr;
};

// The difference is negative when a is smaller, which is safe for the small pool values used here.
int Ascending(const void *a, const void *b) {
    return *static_cast<const int *>(a) - *static_cast<const int *>(b);
}
// Returns 0 on a match, the convention the find and remove calls treat as found.
int SameValue(const void *key, const void *data) {
    return *static_cast<const int *>(key) == *static_cast<const int *>(data) ? 0 : 1;
}

TEST_F(ListTest, InsertBeforeAndAfterAKey) {
    struct Case {
        bool before;
        int key;  // 0: a pointer that is in no list
        std::vector<int> expected;
    };
    // Inserting before 1 makes a new head, and after 3 appends; a key that is in no list appends
    // at the end in both modes.
    const Case cases[] = {
        {true, 1, {9, 1, 2, 3}},  {true, 3, {1, 2, 9, 3}},  {true, 0, {1, 2, 3, 9}},
        {false, 1, {1, 9, 2, 3}}, {false, 3, {1, 2, 3, 9}}, {false, 0, {1, 2, 3, 9}},
    };
    int absent = 5;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.before ? "before " : "after ") << c.key);
        Build({1, 2, 3});
        // The address of absent is in no list, so no node matches it.
        const void *key = c.key ? P(c.key) : &absent;
        list_ = c.before ? LinkInsertBefore(list_, key, P(9)) : LinkInsertAfter(list_, key, P(9));
        EXPECT_EQ(Values(list_), c.expected);
    }
    // Into an empty list: a one-node list.
    LinkFree(list_);
    list_ = LinkInsertBefore(nullptr, &absent, P(4));
    EXPECT_EQ(Values(list_), std::vector<int>{4});
    LinkFree(list_);
    list_ = LinkInsertAfter(nullptr, &absent, P(4));
    EXPECT_EQ(Values(list_), std::vector<int>{4});
}

TEST_F(ListTest, InsertSortedPrecedesEqualElements) {
    int five = 5;
    struct Case {
        std::vector<int> start;
        int *data;
        std::vector<int> expected;
        int position;  // where the new node must stand
    };
    // Against an equal 5 the new node must come first (position 1); an empty start gives one node,
    // a larger value goes last and a smaller one first.
    const Case cases[] = {
        {{1, 5, 9}, &five, {1, 5, 5, 9}, 1},
        {{}, &five, {5}, 0},
        {{1, 2}, &five, {1, 2, 5}, 2},
        {{6, 7}, &five, {5, 6, 7}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start.size());
        Build(c.start);
        list_ = LinkInsertSorted(list_, c.data, Ascending);
        EXPECT_EQ(Values(list_), c.expected);
        const LinkList *n = list_;
        for (int i = 0; i < c.position; ++i)
            n = n->next;
        // Comparing pointers tells &five apart from the pool's 5, which holds the same value.
        EXPECT_EQ(n->data, c.data);  // the new node, not an existing equal one
    }
}

TEST_F(ListTest, PushAppendCountAndSetData) {
    EXPECT_EQ(LinkCount(nullptr), 0);
    list_ = LinkAppend(nullptr, P(2));
    // LinkPush puts the node in front, so 1 precedes the 2 appended before it.
    list_ = LinkPush(list_, P(1));
    list_ = LinkAppend(list_, P(3));
    EXPECT_EQ(Values(list_), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(LinkCount(list_), 3);
    // The test expects 0 from a successful LinkSetData.
    EXPECT_EQ(LinkSetData(list_->next, P(7)), 0);
    EXPECT_EQ(Values(list_), (std::vector<int>{1, 7, 3}));
}

TEST_F(ListTest, FindByCompareAndByPointer) {
    // 2 stands twice, at the second and fourth nodes, to show which match is returned.
    Build({1, 2, 3, 2});
    int key = 2;
    EXPECT_EQ(LinkFind(list_, &key, SameValue), P(2));
    EXPECT_EQ(LinkFindNode(list_, &key, SameValue), list_->next);  // the first match
    int missing = 8;
    EXPECT_EQ(LinkFind(list_, &missing, SameValue), nullptr);
    EXPECT_EQ(LinkFindNode(list_, &missing, SameValue), nullptr);
    EXPECT_EQ(LinkFind(nullptr, &key, SameValue), nullptr);
    EXPECT_EQ(LinkFindPtr(list_, P(3)), P(3));
    EXPECT_EQ(LinkFindPtr(list_, &key), nullptr);  // equal value, other pointer
    // LinkCmpPtr gives 0 only for the same address, so it fits as the compare function of
    // LinkFind.
    EXPECT_EQ(LinkCmpPtr(&key, &key), 0);
    EXPECT_EQ(LinkCmpPtr(&key, &missing), 1);
    EXPECT_EQ(LinkFind(list_, P(3), LinkCmpPtr), P(3));
}

TEST_F(ListTest, RemoveTakesTheFirstMatchOnly) {
    struct Case {
        std::vector<int> start;
        int remove;  // 0: a pointer in no list
        std::vector<int> expected;
    };
    // The {2, 1, 2} case shows only the first 2 is removed.
    const Case cases[] = {
        {{1, 2, 3}, 1, {2, 3}},    {{1, 2, 3}, 2, {1, 3}}, {{1, 2, 3}, 3, {1, 2}},
        {{1, 2, 3}, 0, {1, 2, 3}}, {{4}, 4, {}},           {{2, 1, 2}, 2, {1, 2}},
    };
    int absent = 5;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.remove);
        Build(c.start);
        // Saved before the removal to check that removing the first node makes the second the
        // head; for {4} the list becomes null and the check is skipped.
        LinkList *second = list_->next;
        const void *data = c.remove ? P(c.remove) : &absent;
        list_ = LinkRemove(list_, data);
        EXPECT_EQ(Values(list_), c.expected);
        if (c.remove == c.start[0] && list_) {
            EXPECT_EQ(list_, second);  // new head
        }
    }
    EXPECT_EQ(LinkRemove(nullptr, &absent), nullptr);

    Build({1, 2, 3});
    int key = 2;
    list_ = LinkRemoveCmp(list_, &key, SameValue);
    EXPECT_EQ(Values(list_), (std::vector<int>{1, 3}));
    // A second removal finds no 2 left and leaves the list unchanged.
    list_ = LinkRemoveCmp(list_, &key, SameValue);
    EXPECT_EQ(Values(list_), (std::vector<int>{1, 3}));
}

TEST_F(ListTest, UnlinkHandsTheNodeToItsHolder) {
    Build({1, 2, 3});
    // Found before unlinking so the node can be checked afterwards.
    LinkList *node = LinkFindNode(list_, P(2), LinkCmpPtr);
    ASSERT_NE(node, nullptr);
    list_ = LinkUnlink(list_, P(2));
    EXPECT_EQ(Values(list_), (std::vector<int>{1, 3}));
    // The node was not freed: it is now a list of its own.
    EXPECT_EQ(node->data, P(2));
    EXPECT_EQ(node->next, nullptr);
    list_ = LinkInsertAt(list_, 0, P(4));
    LinkFree(node);

    // 4 was inserted at the head, so head holds exactly the node that is unlinked next, and the
    // caller must free it.
    LinkList *head = list_;
    list_ = LinkUnlink(list_, P(4));
    EXPECT_EQ(Values(list_), (std::vector<int>{1, 3}));
    LinkFree(head);
    list_ = LinkUnlink(list_, P(9));  // absent: unchanged
    EXPECT_EQ(Values(list_), (std::vector<int>{1, 3}));
}

TEST_F(ListTest, CopiesShareOrCopyTheData) {
    Build({3, 1, 2});
    // A shallow copy has new nodes that hold the same data pointers.
    LinkList *shallow = LinkCopy(list_);
    EXPECT_EQ(Values(shallow), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(shallow->data, list_->data);
    EXPECT_NE(shallow, list_);
    LinkFree(shallow);

    // The deep copy gives each node its own copy of sizeof(int) bytes, so writing the copy leaves
    // pool_ unchanged.
    LinkList *deep = LinkCopyDeep(list_, sizeof(int));
    EXPECT_EQ(Values(deep), (std::vector<int>{3, 1, 2}));
    EXPECT_NE(deep->data, list_->data);
    *static_cast<int *>(deep->data) = 8;
    EXPECT_EQ(pool_[3], 3);
    LinkFreeData(deep, nullptr);  // the copies are malloc'd

    EXPECT_EQ(LinkCopy(nullptr), nullptr);
    EXPECT_EQ(LinkCopyDeep(nullptr, 4), nullptr);
}

// Counts destructor calls across the test, so it is reset at the start of each use.
int destroyed = 0;
void CountingDestructor(void *data) {
    ++destroyed;
    std::free(data);
}

TEST(LinkList, FreeDataSkipsNullData) {
    destroyed = 0;
    // The middle node holds null data, so only the two malloc'd blocks reach the destructor.
    LinkList *list = LinkAppend(LinkAppend(LinkNew(std::malloc(4)), nullptr), std::malloc(4));
    LinkFreeData(list, CountingDestructor);
    EXPECT_EQ(destroyed, 2);
    LinkFreeData(LinkAppend(LinkNew(nullptr), strdup("x")), nullptr);  // free() by default
    LinkFreeData(nullptr, CountingDestructor);
    EXPECT_EQ(destroyed, 2);
}

TEST(LinkList, NewArrayIsOneBlockOfLinkedNodes) {
    int values[4] = {1, 2, 3, 4};
    // One block of 4 nodes chained in order with null data; it is released as a whole by
    // LinkFreeArray. A count of 0 or less gives null, and LinkFreeArray accepts null.
    LinkList *array = LinkNewArray(4);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(LinkCount(array), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(array[i].data, nullptr);
        EXPECT_EQ(array[i].next, i < 3 ? &array[i + 1] : nullptr);
        LinkSetData(&array[i], &values[i]);
    }
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 3, 4}));
    LinkFreeArray(array);
    EXPECT_EQ(LinkNewArray(0), nullptr);
    EXPECT_EQ(LinkNewArray(-3), nullptr);
    LinkFreeArray(nullptr);
}

}  // namespace
