# Read by cpack (CPACK_PROJECT_CONFIG_FILE): the package's times are the changelog's unless the
# packager gives SOURCE_DATE_EPOCH.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_VELMORA_SOURCE_DATE_EPOCH})
endif()
