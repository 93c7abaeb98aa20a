// The catalogue's table layouts, from the one DDL file that tests and sample data use.
#include "catalogue/schema.h"

#include "catalogue/schema_sql.h"

const char *dbCatalogueSchema() {
    return kCatalogueSchemaSql;
}
