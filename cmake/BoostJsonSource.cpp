// Boost.JSON compiled into the program, for builds without Boost's compiled libraries.
#include <boost/json/src.hpp>
