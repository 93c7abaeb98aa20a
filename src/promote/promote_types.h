/* Scalar types shared by the promotion classes and their plain-function interface. */
#pragma once

#include <stdint.h>

/* A data key (see the catalogue) and the family's boolean flag. */
typedef uint32_t QUARN_ULONG;
typedef int QUARN_BOOL;
