// The family's configuration: the quarn.cfg environment table, the project tree of PROJECTS.cfg
// and the per-source items of DB.cfg, loaded once per process by CfgInit.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "util/linklist.h"
#include "util/strhier.h"

#define PALLASITE_SENTINEL __attribute__((sentinel))

// ---- start-up and environment table ----
void CfgInit();
const char *CfgFindFile(const char *file);  // static buffer, cut at 255 characters
void ReadQuarnCfg(const char *path);
const char *GetEnv(const char *name);  // environment first, then the quarn.cfg table
int FreeQuarnCfg();
const char *TempDir();      // $TEMP or "/tmp" (static buffer, cut at 255 characters)
const char *GetUserName();  // $USER, password entry, "unknown" (static buffer, cut at 31)
const char *GetHomeDir();   // $HOME, password entry of the real user, null; stays valid
std::optional<std::string> EnvPrefixPath(const char *variable, const char *path);
std::string EnvPrefixString(const char *variable, const char *text);
FILE *EnvOpenInPath(const char *variable, const char *file, const char *mode);
LinkList *CfgGetProjects();

// ---- project tree (PROJECTS.cfg) ----
LinkList *P_Config(const char *path);
// Walk by up to five names, ended by a null.
StrHier *SourceByStr(LinkList *list, ...) PALLASITE_SENTINEL;
// Walk by up to five 1-based numbers, ended by a 0.
StrHier *SourceByNum(LinkList *list, ...);
// The same walks over the first `count` names (numbers) of an array, ended early by a null name
// (a 0) as the variadic forms are; more than five steps find nothing.
StrHier *SourceByNames(LinkList *list, const char *const *names, size_t count);
StrHier *SourceByNumbers(LinkList *list, const int *numbers, size_t count);
StrHier *CfgStrHier(int count, ...);
LinkList *CfgHierarchy(int count, ...);
const char *CfgGetName(const StrHier *node);

// ---- per-source items (DB.cfg) ----
// One item of a node's item block. Entries of a block are chained by next; the first holds the
// block's header.
struct CfgItemEntry {
    BlockHeader *header = nullptr;  // set in the first entry of a block only
    std::string name;
    std::vector<std::string> values;
    CfgItemEntry *next = nullptr;  // null after the last entry of a block
};
int DB_Config(const char *path, LinkList *projects);
CfgItemEntry *CfgItemsCreate(int count);
void CfgItemsFree(void *block);
const char *ItemListValue(const CfgItemEntry *first, const char *item, int index);
const char *ItemValue(const StrHier *node, const char *item, int index);
const char *CfgItem(const StrHier *node, const char *item, int index);
// Item value at the node named by up to five names (ended by a null), else at its ancestors.
const char *CfgGetItem(const char *item, int index, ...) PALLASITE_SENTINEL;
// Value 0 of the item completed by the path rule (static buffer).
const char *CfgGetPath(const char *item, ...) PALLASITE_SENTINEL;
// CfgGetPath for a node already found (the same buffer): for callers that reach the node by
// other means than its names.
const char *CfgGetPathAt(const StrHier *node, const char *item);
const char *CfgPath(const StrHier *node, const char *item, int levels);
const char *CfgDatabasePath(const StrHier *node);
StrHier *FindNodeByName(const char *name, LinkList *list);
