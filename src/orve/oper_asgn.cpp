// The operator tables of the unit conversion's table operations. No operation is defined yet, so
// the tables stay empty.
#include "orve/orve.h"

void oper_asgn() {}
