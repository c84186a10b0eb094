# The page's own words around a Dutch program.
set(LANG nl)
set(CARD_LOADING "Laden…")
set(CARD_START "Druk op een toets of klik om te beginnen")
set(CARD_ENDED "Het programma is beëindigd.")
set(CARD_FAILED "Het programma is gestopt door een fout:")
set(CARD_AGAIN "Opnieuw beginnen")
set(FULL_SCREEN "Volledig scherm (Alt+Enter)")
set(NO_SCRIPT "Deze pagina heeft JavaScript en WebAssembly nodig.")
