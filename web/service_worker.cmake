# Writes a page's service worker (cmake -P): the files its page needs, relative to its folder,
# each with its SHA-256, and a hash of them all for the cache's name.
#   -DOLD_PREFIX=name/ -DFOLDER=site/name -DFILES=a,b,c -DTEMPLATE=service-worker.js.in
string(REPLACE "," ";" files "${FILES}")
set(hashes "")
set(entries "")
foreach(file ${files})
  file(SHA256 ${FOLDER}/${file} hash)
  string(APPEND hashes "${hash} ${file}\n")
  # The page itself is kept at the folder's address, the one its manifest starts at, and at
  # its own.
  if(file STREQUAL "index.html")
    string(APPEND entries "  './': '${hash}',\n")
  endif()
  string(APPEND entries "  '${file}': '${hash}',\n")
endforeach()
string(REGEX REPLACE ",\n$" "" FILES "${entries}")
string(SHA256 HASH "${hashes}")
string(SUBSTRING ${HASH} 0 16 HASH)
configure_file(${TEMPLATE} ${FOLDER}/service-worker.js @ONLY)
