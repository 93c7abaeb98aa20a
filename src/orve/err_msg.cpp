// err_msg: the text of a status, naming the files of the current data set where the text does
// (for a description that could not be opened, that file and the system's reason).
#include "orve/orve.h"
#include "orve/orve_detail.h"
#include "orve/orve_errors.h"

char *err_msg(int16_t status, char *buf, std::size_t size) {
    const EX_INFO *ex = ex_info_table.current;
    const char *data = status == ORVE_VIDF_NOT_OPENED ? orve_detail::VidfOpenFailure().c_str()
                       : ex                           ? ex->data_name.c_str()
                                                      : "";
    orve_status_text(status, ex ? ex->header_name.c_str() : "", data, buf, size);
    return buf;
}
