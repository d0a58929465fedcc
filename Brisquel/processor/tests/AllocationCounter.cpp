// The counting operator new of every program that lists this file among its sources.
#include "../../../tests/support/CountingOperatorNew.h"
