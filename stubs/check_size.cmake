# cmake -DFILE=<program> -DLIMIT=<bytes> -DWARN=<bytes> -P check_size.cmake
# Fails when the program is LIMIT bytes or larger (its data must start at
# offset LIMIT), warns when it is larger than WARN.
file(SIZE "${FILE}" size)
get_filename_component(name "${FILE}" NAME)
if(size GREATER_EQUAL LIMIT)
  message(FATAL_ERROR "${name} is ${size} bytes; it must stay below ${LIMIT}")
elseif(size GREATER WARN)
  message(WARNING "${name} is ${size} bytes, above the ${WARN}-byte budget (limit ${LIMIT})")
else()
  message(STATUS "${name}: ${size} bytes (limit ${LIMIT})")
endif()
