// The operation tables of the unit conversion, indexed directly by the digits of an operator
// code: the table operations at 0-9, the combine operations at 1-5.
#include "orve/orve.h"

ORVE_TBL_OP tbl_oper[10] = {};
ORVE_COMBINE_OP combine_oper[10] = {};

void oper_asgn() {
    tbl_oper[0] = idf_look;
    tbl_oper[1] = idf_add;
    tbl_oper[2] = idf_sub;
    tbl_oper[3] = idf_mult;
    tbl_oper[4] = idf_div;
    tbl_oper[5] = idf_and;
    tbl_oper[6] = idf_or;
    tbl_oper[7] = idf_shiftr;
    tbl_oper[8] = idf_shiftl;
    tbl_oper[9] = idf_mod;
    combine_oper[1] = combine_add;
    combine_oper[2] = combine_sub;
    combine_oper[3] = combine_mult;
    combine_oper[4] = combine_div;
    combine_oper[5] = combine_pow;
}
