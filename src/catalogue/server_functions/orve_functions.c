/* The catalogue's SQL functions for a MySQL/MariaDB server, as a loadable function library:
   between_times (12 integers: row begin, row end, request begin, request end; 1 when the row
   covers the request, else 0) and compare_times (6 integers: two times; -1, 0 or 1). Installed
   with
       CREATE FUNCTION between_times RETURNS INTEGER SONAME 'orve_functions.so';
       CREATE FUNCTION compare_times RETURNS INTEGER SONAME 'orve_functions.so';
   after copying the library into the server's plugin_dir. The server calls the functions from
   many threads at once; they keep no state. */
#include <mysql.h>
#include <stdio.h>
#include <string.h>

#include "catalogue/time_rule.h"

/* The server's error message buffer holds MYSQL_ERRMSG_SIZE (512) bytes; ours are short. */
#define ORVE_MESSAGE_SIZE 80

/* Checks the argument count and asks the server for every argument as an integer. */
static my_bool init_integer_function(UDF_INIT *initid, UDF_ARGS *args, char *message,
                                     unsigned int count, const char *name) {
    unsigned int i;
    if (args->arg_count != count) {
        snprintf(message, ORVE_MESSAGE_SIZE, "%s takes %u integer arguments", name, count);
        return 1;
    }
    for (i = 0; i < count; ++i)
        args->arg_type[i] = INT_RESULT;
    initid->maybe_null = 0;
    return 0;
}

/* The arguments as 32-bit integers (a NULL reads as 0), as the SQLite form of the functions
   reads them; the result is never NULL and never an error. */
static void integer_arguments(const UDF_ARGS *args, int *values, unsigned int count, char *is_null,
                              char *error) {
    unsigned int i;
    *is_null = 0;
    *error = 0;
    for (i = 0; i < count; ++i) {
        long long value = 0;
        if (args->args[i])
            memcpy(&value, args->args[i], sizeof value);
        values[i] = (int)value;
    }
}

my_bool between_times_init(UDF_INIT *initid, UDF_ARGS *args, char *message);
long long between_times(UDF_INIT *initid, UDF_ARGS *args, char *is_null, char *error);
my_bool compare_times_init(UDF_INIT *initid, UDF_ARGS *args, char *message);
long long compare_times(UDF_INIT *initid, UDF_ARGS *args, char *is_null, char *error);

my_bool between_times_init(UDF_INIT *initid, UDF_ARGS *args, char *message) {
    return init_integer_function(initid, args, message, 12, "between_times");
}

long long between_times(UDF_INIT *initid, UDF_ARGS *args, char *is_null, char *error) {
    int values[12];
    (void)initid;
    integer_arguments(args, values, 12, is_null, error);
    return orve_between_times(values);
}

my_bool compare_times_init(UDF_INIT *initid, UDF_ARGS *args, char *message) {
    return init_integer_function(initid, args, message, 6, "compare_times");
}

long long compare_times(UDF_INIT *initid, UDF_ARGS *args, char *is_null, char *error) {
    int values[6];
    (void)initid;
    integer_arguments(args, values, 6, is_null, error);
    return orve_compare_times(values);
}
