/*
 * Implements the list operations declared in the header. Each node is made with new on its own,
 * except the block from LinkNewArray, which is made and deleted as a whole. The insertion and
 * removal loops walk a pointer to the link (the head, then each next field), so a change at the
 * head and one further down take the same path. Detach is the shared removal step: LinkRemove and
 * LinkRemoveCmp delete the node it returns, while LinkUnlink leaves it to the caller.
 */
#include "util/linklist.h"

#include <cstdlib>
#include <cstring>

LinkList *LinkNew(void *data) {
    return new LinkList{data, nullptr};
}

LinkList *LinkNewArray(int count) {
    if (count <= 0)
        return nullptr;
    // The trailing () zero-initialises every node, so each data is null and the last node's next
    // stays null.
    LinkList *array = new LinkList[static_cast<size_t>(count)]();
    for (int i = 0; i + 1 < count; ++i)
        array[i].next = &array[i + 1];
    return array;
}

void LinkFreeArray(LinkList *array) {
    delete[] array;
}

// Returns 0 in every case; a null node is ignored.
int LinkSetData(LinkList *node, void *data) {
    if (node)
        node->data = data;
    return 0;
}

static LinkList *LastNode(LinkList *list) {
    while (list && list->next)
        list = list->next;
    return list;
}

LinkList *LinkAppend(LinkList *list, void *data) {
    LinkList *node = LinkNew(data);
    if (!list)
        return node;
    LastNode(list)->next = node;
    return list;
}

LinkList *LinkPush(LinkList *list, void *data) {
    return new LinkList{data, list};
}

// position is the number of nodes left before the new one. With A,B, position 1 gives A,X,B.
// Position 5 stops the walk at B, giving A,B,X. Position 0 pushes, a negative one appends, and a
// null list ignores position.
LinkList *LinkInsertAt(LinkList *list, int position, void *data) {
    if (!list)
        return LinkNew(data);
    if (position == 0)
        return LinkPush(list, data);
    if (position < 0)
        return LinkAppend(list, data);
    LinkList *prev = list;
    for (int i = 1; i < position && prev->next; ++i)
        prev = prev->next;
    prev->next = new LinkList{data, prev->next};
    return list;
}

// Elements match by data pointer identity; when key is absent the data goes to the end.
LinkList *LinkInsertAfter(LinkList *list, const void *key, void *data) {
    for (LinkList *n = list; n; n = n->next) {
        if (n->data == key) {
            n->next = new LinkList{data, n->next};
            return list;
        }
    }
    return LinkAppend(list, data);
}

// Starting at &list lets a match on the first node replace the head. When nothing matches, link
// ends on the last null next, so the node is appended.
LinkList *LinkInsertBefore(LinkList *list, const void *key, void *data) {
    LinkList **link = &list;
    for (; *link; link = &(*link)->next) {
        if ((*link)->data == key) {
            *link = new LinkList{data, *link};
            return list;
        }
    }
    *link = LinkNew(data);
    return list;
}

// The walk stops at the first element where compare(data, element) <= 0, so new data goes in front
// of equal elements.
LinkList *LinkInsertSorted(LinkList *list, void *data, LinkCompare compare) {
    LinkList **link = &list;
    while (*link && compare(data, (*link)->data) > 0)
        link = &(*link)->next;
    *link = new LinkList{data, *link};
    return list;
}

LinkList *LinkFindNode(LinkList *list, const void *key, LinkCompare compare) {
    for (LinkList *n = list; n; n = n->next)
        if (compare(key, n->data) == 0)
            return n;
    return nullptr;
}

void *LinkFind(LinkList *list, const void *key, LinkCompare compare) {
    LinkList *n = LinkFindNode(list, key, compare);
    return n ? n->data : nullptr;
}

void *LinkFindPtr(LinkList *list, const void *data) {
    for (LinkList *n = list; n; n = n->next)
        if (n->data == data)
            return n->data;
    return nullptr;
}

// Only tells equal (0) from unequal (1), with no ordering sign.
int LinkCmpPtr(const void *a, const void *b) {
    return a == b ? 0 : 1;
}

int LinkCount(const LinkList *list) {
    int count = 0;
    for (; list; list = list->next)
        ++count;
    return count;
}

LinkList *LinkCopy(const LinkList *list) {
    LinkList *head = nullptr;
    LinkList **tail = &head;
    for (; list; list = list->next) {
        *tail = LinkNew(list->data);
        tail = &(*tail)->next;
    }
    return head;
}

LinkList *LinkCopyDeep(const LinkList *list, size_t size) {
    LinkList *head = nullptr;
    LinkList **tail = &head;
    for (; list; list = list->next) {
        void *copy = nullptr;
        // Null data stays null in the copy. When malloc fails, that element's copy also holds
        // null.
        if (list->data) {
            // A size of 0 still allocates 1 byte, so non-null data gets a non-null copy with
            // nothing copied into it.
            copy = std::malloc(size ? size : 1);
            if (copy)
                std::memcpy(copy, list->data, size);
        }
        *tail = LinkNew(copy);
        tail = &(*tail)->next;
    }
    return head;
}

// Takes the first node matching out of the list; returns it (null when none).
static LinkList *Detach(LinkList **head, const void *key, LinkCompare compare) {
    for (LinkList **link = head; *link; link = &(*link)->next) {
        if (compare(key, (*link)->data) == 0) {
            LinkList *node = *link;
            *link = node->next;
            // Clearing next makes the node a one-node list, so LinkFree releases it alone.
            node->next = nullptr;
            return node;
        }
    }
    return nullptr;
}

LinkList *LinkRemove(LinkList *list, const void *data) {
    // When nothing matches, Detach returns null and the delete does nothing.
    delete Detach(&list, data, LinkCmpPtr);
    return list;
}

LinkList *LinkRemoveCmp(LinkList *list, const void *key, LinkCompare compare) {
    delete Detach(&list, key, compare);
    return list;
}

LinkList *LinkUnlink(LinkList *list, const void *data) {
    // The node leaves the list intact as a one-node list; whoever holds it (found with
    // LinkFindNode) owns it from now on.
    Detach(&list, data, LinkCmpPtr);
    return list;
}

void LinkFree(LinkList *list) {
    while (list) {
        // next is read before the node is deleted.
        LinkList *next = list->next;
        delete list;
        list = next;
    }
}

void LinkFreeData(LinkList *list, LinkDestructor destructor) {
    while (list) {
        LinkList *next = list->next;
        if (list->data) {
            if (destructor)
                destructor(list->data);
            else
                std::free(list->data);
        }
        delete list;
        list = next;
    }
}
