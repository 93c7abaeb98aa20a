#include "util/linklist.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Values(const LinkList *list) {
    std::vector<int> out;
    for (; list; list = list->next) out.push_back(*static_cast<int *>(list->data));
    return out;
}

TEST(LinkList, InsertAtPositions) {
    int p = 1, q = 2, r = 3, x = 9;
    struct Case {
        int position;
        std::vector<int> expected;
    };
    for (const Case &c : std::vector<Case>{{0, {9, 1, 2, 3}},
                                           {2, {1, 2, 9, 3}},
                                           {3, {1, 2, 3, 9}},
                                           {7, {1, 2, 3, 9}},
                                           {-1, {1, 2, 3, 9}}}) {
        LinkList *list = LinkAppend(LinkAppend(LinkNew(&p), &q), &r);
        list = LinkInsertAt(list, c.position, &x);
        EXPECT_EQ(Values(list), c.expected) << "position " << c.position;
        LinkFree(list);
    }
    LinkList *single = LinkInsertAt(nullptr, 3, &x);
    EXPECT_EQ(Values(single), std::vector<int>{9});
    LinkFree(single);
}

}  // namespace
