# Boost for the MinGW cross build: Debian's headers serve every platform, but its compiled
# libraries are Linux ones. The headers come from a folder that holds only boost/, so that
# no other Linux header can shadow a Windows one, and Boost.JSON is compiled from its
# sources into the program.
set(TASKVALE_BOOST_HEADERS /usr/include/boost CACHE PATH "Boost's header folder (the one named boost)")
if(NOT EXISTS ${TASKVALE_BOOST_HEADERS}/version.hpp)
    message(FATAL_ERROR "No Boost headers in ${TASKVALE_BOOST_HEADERS}")
endif()
set(boost_include ${CMAKE_BINARY_DIR}/boost-include)
file(MAKE_DIRECTORY ${boost_include})
file(CREATE_LINK ${TASKVALE_BOOST_HEADERS} ${boost_include}/boost SYMBOLIC)

add_library(Boost::headers INTERFACE IMPORTED)
set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${boost_include})
target_compile_definitions(Boost::headers INTERFACE BOOST_ALL_NO_LIB)

add_library(taskvale_boost_json STATIC ${CMAKE_CURRENT_LIST_DIR}/BoostJsonSource.cpp)
target_link_libraries(taskvale_boost_json PUBLIC Boost::headers)
add_library(Boost::json ALIAS taskvale_boost_json)
