# The numbering plan ("PHONE_CODES": a zip with one Windows-1251 text) and the operator icons,
# generated at build time and embedded in tarvexa_analysis: the mobile ranges from the
# regulator's registry DEF-9xx.csv (see DEF-9xx.md), the geographic ones from the carrier and
# geocoding data of the phonenumbers package. Included from src/CMakeLists.txt after that target.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TARVEXA_PHONENUMBERS_DIR /usr/lib/python3/dist-packages/phonenumbers CACHE PATH
    "Folder of the phonenumbers Python package (Debian: python3-phonenumbers)")
if(NOT EXISTS ${TARVEXA_PHONENUMBERS_DIR}/carrierdata OR NOT EXISTS ${TARVEXA_PHONENUMBERS_DIR}/geodata)
  message(FATAL_ERROR "No phonenumbers data under ${TARVEXA_PHONENUMBERS_DIR}: "
                      "install python3-phonenumbers (scripts/setup) or set TARVEXA_PHONENUMBERS_DIR")
endif()

set(_abcdef_src ${CMAKE_CURRENT_LIST_DIR})
set(_abcdef_out ${CMAKE_CURRENT_BINARY_DIR}/abcdef)
file(GLOB _abcdef_data CONFIGURE_DEPENDS
     ${TARVEXA_PHONENUMBERS_DIR}/carrierdata/*.py ${TARVEXA_PHONENUMBERS_DIR}/geodata/*.py)

add_custom_command(
  OUTPUT ${_abcdef_out}/phone_codes.zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_abcdef_out}
  COMMAND Python3::Interpreter ${_abcdef_src}/make_plan.py
          --package-dir ${TARVEXA_PHONENUMBERS_DIR} --registry ${_abcdef_src}/DEF-9xx.csv
          --output ${_abcdef_out}/phone_codes.zip
  DEPENDS ${_abcdef_src}/make_plan.py ${_abcdef_src}/DEF-9xx.csv ${_abcdef_data}
  COMMENT "Building the numbering plan"
  VERBATIM)

set(_abcdef_icons oper_mts oper_bee oper_mgf oper_tele2 oper_common oper_unknown oper_internet
    oper_service_payed oper_service_free)
list(TRANSFORM _abcdef_icons PREPEND ${_abcdef_out}/icons/ OUTPUT_VARIABLE _abcdef_pngs)
list(TRANSFORM _abcdef_pngs APPEND .png)
add_custom_command(
  OUTPUT ${_abcdef_pngs}
  COMMAND Python3::Interpreter ${_abcdef_src}/make_icons.py ${_abcdef_out}/icons
  DEPENDS ${_abcdef_src}/make_icons.py
  COMMENT "Drawing the operator icons"
  VERBATIM)

# ":/FILES/PHONE_CODES" and ":/BITMAP/<icon name>" (see resources/resources.h); a resource
# added to a static library target this way is linked in by every program that uses it.
set_source_files_properties(${_abcdef_out}/phone_codes.zip PROPERTIES
  GENERATED TRUE QT_RESOURCE_ALIAS PHONE_CODES)
qt_add_resources(tarvexa_analysis abcdef_plan PREFIX /FILES
  FILES ${_abcdef_out}/phone_codes.zip)
foreach(_icon ${_abcdef_icons})
  set_source_files_properties(${_abcdef_out}/icons/${_icon}.png PROPERTIES
    GENERATED TRUE QT_RESOURCE_ALIAS ${_icon})
endforeach()
qt_add_resources(tarvexa_analysis abcdef_icons PREFIX /BITMAP
  FILES ${_abcdef_pngs})
