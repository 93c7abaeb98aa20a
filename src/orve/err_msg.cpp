// err_msg: the text of a status, naming the files of the current data set where the text does.
#include "orve/orve.h"
#include "orve/orve_errors.h"

char *err_msg(int16_t status, char *buf, std::size_t size) {
    const EX_INFO *ex = ex_info_table.current;
    orve_status_text(status, ex ? ex->header_name.c_str() : "", ex ? ex->data_name.c_str() : "",
                     buf, size);
    return buf;
}
