// The DDL of the SQL catalogue (tables hierarchy, hd_entries, v_entries), as SQLite statements.
// The program itself never creates these tables; tests, sample data and tools do.
#pragma once

const char *dbCatalogueSchema();
