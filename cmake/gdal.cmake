# GDAL for the writers of MapInfo TAB, GeoPackage, Shapefile and DXF: the
# pinned static build that scripts/build-gdal.sh keeps outside the clone,
# one folder per toolchain, found here once for every target as the
# imported target GDAL::GDAL (as Debian's libgdal-dev gives it). Link that,
# and call no find_package(GDAL) of your own: CMake's FindGDAL module would
# find Debian's older GDAL. The script builds the folder when it is not
# there yet (once a machine: minutes) and returns at once after that.
# -DSIMA2MIF_GDAL_PREFIX=DIR names another build of GDAL 3.10 or later.
set(SIMA2MIF_GDAL_PREFIX "" CACHE PATH "GDAL's installation (default: the folder scripts/build-gdal.sh builds)")
if(SIMA2MIF_GDAL_PREFIX)
  set(SIMA2MIF_GDAL_DIR ${SIMA2MIF_GDAL_PREFIX})
else()
  if(WIN32)
    set(_sima2mif_gdal_toolchain win64)
  else()
    set(_sima2mif_gdal_toolchain linux)
  endif()
  set(_sima2mif_gdal_script ${PROJECT_SOURCE_DIR}/scripts/build-gdal.sh)
  execute_process(COMMAND bash ${_sima2mif_gdal_script} ${_sima2mif_gdal_toolchain}
                  RESULT_VARIABLE _sima2mif_gdal_status)
  if(NOT _sima2mif_gdal_status EQUAL 0)
    message(FATAL_ERROR "GDAL could not be built (scripts/build-gdal.sh ${_sima2mif_gdal_toolchain})")
  endif()
  execute_process(COMMAND bash ${_sima2mif_gdal_script} --prefix ${_sima2mif_gdal_toolchain}
                  OUTPUT_VARIABLE SIMA2MIF_GDAL_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(CMAKE_CROSSCOMPILING)
  list(APPEND CMAKE_FIND_ROOT_PATH ${SIMA2MIF_GDAL_DIR})
else()
  list(PREPEND CMAKE_PREFIX_PATH ${SIMA2MIF_GDAL_DIR})
endif()
find_package(GDAL 3.10 CONFIG REQUIRED)

# The Windows programs read PROJ's database from their own folder
# (ogr/gdal_setup.h): a copy beside each that uses GDAL, here and in the
# zip (scripts/package-win.sh).
if(WIN32)
  set(SIMA2MIF_PROJ_DB ${SIMA2MIF_GDAL_DIR}/share/proj/proj.db)
  function(sima2mif_proj_db_beside dir)
    configure_file(${SIMA2MIF_PROJ_DB} ${dir}/proj.db COPYONLY)
  endfunction()
endif()
