# The page's own words around an English program.
set(LANG en)
set(CARD_LOADING "Loading…")
set(CARD_START "Press a key or click to start")
set(CARD_ENDED "The program has ended.")
set(CARD_FAILED "The program stopped on an error:")
set(CARD_AGAIN "Start again")
set(FULL_SCREEN "Full screen (Alt+Enter)")
set(NO_SCRIPT "This page needs JavaScript and WebAssembly.")
