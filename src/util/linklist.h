// Singly linked lists of untyped data pointers: the general container of the libraries and the
// converter. A list is the pointer to its first node (null: empty). The list owns its nodes; the
// caller owns the data, except where an operation says it copies or frees data. Operations that
// can change the first node return the new head.
#pragma once

#include <cstddef>

struct LinkList {
    void *data;
    LinkList *next;
};

// compare(key, element data): 0 for a match; LinkInsertSorted reads the sign.
using LinkCompare = int (*)(const void *key, const void *data);
// Destructor handed to LinkFreeData; null means free().
using LinkDestructor = void (*)(void *data);

LinkList *LinkNew(void *data);
// count zeroed nodes in one block (array[i] is node i), each linked to the next; null for a count
// of 0 or less. The block is released as a whole with LinkFreeArray, never node by node.
LinkList *LinkNewArray(int count);
void LinkFreeArray(LinkList *array);
int LinkSetData(LinkList *node, void *data);
LinkList *LinkAppend(LinkList *list, void *data);
LinkList *LinkPush(LinkList *list, void *data);
LinkList *LinkInsertAt(LinkList *list, int position, void *data);
LinkList *LinkInsertAfter(LinkList *list, const void *key, void *data);
LinkList *LinkInsertBefore(LinkList *list, const void *key, void *data);
LinkList *LinkInsertSorted(LinkList *list, void *data, LinkCompare compare);
void *LinkFind(LinkList *list, const void *key, LinkCompare compare);
LinkList *LinkFindNode(LinkList *list, const void *key, LinkCompare compare);
void *LinkFindPtr(LinkList *list, const void *data);
int LinkCmpPtr(const void *a, const void *b);
int LinkCount(const LinkList *list);
LinkList *LinkCopy(const LinkList *list);
// Data of each element copied with size bytes (malloc'd: free with LinkFreeData(list, nullptr)).
LinkList *LinkCopyDeep(const LinkList *list, size_t size);
LinkList *LinkRemove(LinkList *list, const void *data);
LinkList *LinkRemoveCmp(LinkList *list, const void *key, LinkCompare compare);
// Takes the first node holding data out of the list without freeing it (its next becomes null):
// the caller, who found it with LinkFindNode, owns it and releases it with LinkFree.
LinkList *LinkUnlink(LinkList *list, const void *data);
void LinkFree(LinkList *list);
void LinkFreeData(LinkList *list, LinkDestructor destructor);
