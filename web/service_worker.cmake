# Writes a program's service worker (cmake -P): the files its page needs, relative to its
# folder, and a hash of their contents for the cache's name.
#   -DPROGRAM=name -DFOLDER=site/name -DFILES=a,b,c -DTEMPLATE=service-worker.js.in
string(REPLACE "," ";" files "${FILES}")
set(hashes "")
set(FILES "")
foreach(file ${files})
  # The page itself is kept as the folder's address, the one its manifest starts at.
  if(file STREQUAL "index.html")
    set(url "./")
  else()
    set(url "${file}")
  endif()
  file(SHA256 ${FOLDER}/${file} hash)
  string(APPEND hashes "${hash} ${file}\n")
  if(FILES)
    string(APPEND FILES ", ")
  endif()
  string(APPEND FILES "'${url}'")
endforeach()
string(SHA256 HASH "${hashes}")
string(SUBSTRING ${HASH} 0 16 HASH)
configure_file(${TEMPLATE} ${FOLDER}/service-worker.js @ONLY)
