// Walks a project tree the way the configuration's look-ups do, for the configuration targets.
#pragma once

#include "util/linklist.h"

namespace pallasite::fuzz {

// Visits every node (names, numbers, next level) and asks for it again through SourceByStr and
// SourceByNum; withItems: reads the DB.cfg items of each node and the paths made of them too.
void WalkProjects(LinkList *projects, bool withItems);

}  // namespace pallasite::fuzz
