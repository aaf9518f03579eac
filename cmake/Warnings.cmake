# Warnings and sanitizers for our own targets: dravik_target_defaults(<target>).
function(dravik_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(DRAVIK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(DRAVIK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
