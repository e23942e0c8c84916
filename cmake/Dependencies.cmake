# Imported targets for the libraries that scripts/setup.sh builds with MinGW.
function(orvane_import name lib incdir)
  if(NOT EXISTS "${lib}")
    message(FATAL_ERROR "${lib} is missing: run scripts/setup.sh")
  endif()
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${lib}" INTERFACE_INCLUDE_DIRECTORIES "${incdir}")
endfunction()

foreach(dir SCINTILLA PCRE2)
  if(NOT ORVANE_DEP_DIR_${dir})
    message(FATAL_ERROR "${ORVANE_DEPS}/current.cmake names no ORVANE_DEP_DIR_${dir}: run scripts/setup.sh")
  endif()
endforeach()

# Scintilla built with its own-regex option: the program supplies the control's regular-expression
# engine (src/document/RegexSearch.cpp, on the PCRE2 wrapper of src/base); Lexilla comes from the
# plain scite build.
orvane_import(orvane::scintilla ${ORVANE_DEP_DIR_SCINTILLA}/lib/libscintilla.a ${ORVANE_DEP_DIR_SCINTILLA}/include)
set(ORVANE_SCINTILLA_INTERNAL_INCLUDE ${ORVANE_DEP_DIR_SCINTILLA}/include/scintilla-src)
orvane_import(orvane::lexilla ${ORVANE_DEP_DIR_SCITE}/lib/liblexilla.a ${ORVANE_DEP_DIR_SCITE}/include)
orvane_import(orvane::lua ${ORVANE_DEP_DIR_LUA}/lib/liblua.a ${ORVANE_DEP_DIR_LUA}/include)
orvane_import(orvane::crypto ${ORVANE_DEP_DIR_OPENSSL}/lib/libcrypto.a ${ORVANE_DEP_DIR_OPENSSL}/include)
orvane_import(orvane::ssh2 ${ORVANE_DEP_DIR_LIBSSH2}/lib/libssh2.a ${ORVANE_DEP_DIR_LIBSSH2}/include)
# Saving replaces files with OpenSSH's posix-rename and signs in with rsa-sha2: libssh2 1.11.1 or later.
file(STRINGS ${ORVANE_DEP_DIR_LIBSSH2}/include/libssh2.h ssh2_version REGEX "^#define LIBSSH2_VERSION_NUM ")
string(REGEX MATCH "0x[0-9a-fA-F]+" ssh2_version "${ssh2_version}")
if(ssh2_version)
  math(EXPR ssh2_version "${ssh2_version}")
endif()
if(NOT ssh2_version OR ssh2_version LESS 68353)   # 0x010b01
  message(FATAL_ERROR "${ORVANE_DEP_DIR_LIBSSH2} is older than libssh2 1.11.1: run scripts/setup.sh")
endif()
orvane_import(orvane::pcre2_8 ${ORVANE_DEP_DIR_PCRE2}/lib/libpcre2-8.a ${ORVANE_DEP_DIR_PCRE2}/include)
orvane_import(orvane::pcre2_16 ${ORVANE_DEP_DIR_PCRE2}/lib/libpcre2-16.a ${ORVANE_DEP_DIR_PCRE2}/include)
set_property(TARGET orvane::pcre2_8 orvane::pcre2_16 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS PCRE2_STATIC)
set_property(TARGET orvane::scintilla APPEND PROPERTY INTERFACE_LINK_LIBRARIES gdi32 user32 imm32 ole32 uuid oleaut32 msimg32)
set_property(TARGET orvane::lexilla APPEND PROPERTY INTERFACE_LINK_LIBRARIES orvane::scintilla)
set_property(TARGET orvane::crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 bcrypt)
set_property(TARGET orvane::ssh2 APPEND PROPERTY INTERFACE_LINK_LIBRARIES orvane::crypto)
# Lexilla's and Scintilla's headers include each other by bare name.
set_property(TARGET orvane::scintilla APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${ORVANE_DEP_DIR_SCINTILLA}/include/scintilla)
set_property(TARGET orvane::lexilla APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${ORVANE_DEP_DIR_SCITE}/include/lexilla)
