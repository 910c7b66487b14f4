# Build settings: values that differ per build or per family deployment, kept out of the code.
# They are CMake cache values with fixed defaults so that stored settings stay readable across versions.
set(SONGS_PREFS_PRIVATE_KEY "Q7mZr2Kx9WbT4nLc8VhP" CACHE STRING "Private key of the settings store (20 letters and digits)")
set(SONGS_PREFS_SECRET_KEY_0 "aR4tY8pL" CACHE STRING "Settings store secret key 0")
set(SONGS_PREFS_SECRET_KEY_1 "mN2bV6cX" CACHE STRING "Settings store secret key 1")
set(SONGS_PREFS_SECRET_KEY_2 "zQ9wE3rT" CACHE STRING "Settings store secret key 2")
set(SONGS_PREFS_SECRET_KEY_3 "kJ5hG7fD" CACHE STRING "Settings store secret key 3")
set(SONGS_PREFS_SECRET_KEY_4 "uI1oP0sA" CACHE STRING "Settings store secret key 4")
set(SONGS_APP_STORE_URI "https://apps.apple.com/app/id0000000001" CACHE STRING "This application's App Store address")
set(SONGS_LAUNCHER_APP_STORE_URI "https://apps.apple.com/app/id0000000002" CACHE STRING "The family launcher's App Store address")
set(SONGS_DEFAULT_PHASE "beta" CACHE STRING "Server phase used until a version check names another")
set(SONGS_DEV_SERVER "http://127.0.0.1:9000" CACHE STRING "Protocol endpoint of the dev phase: the development server on this machine")
set(SONGS_FAMILY_SERVER "http://127.0.0.1:9000" CACHE STRING "Scheme and host of the family server; the alpha, beta and prod endpoints are its paths /alpha, /beta and /prod")
set(SONGS_STORAGE_CARD_ROOT "" CACHE STRING "Storage card root used by the build without server on the desktop")

configure_file(${PROJECT_SOURCE_DIR}/cmake/BuildSettings.h.in ${PROJECT_BINARY_DIR}/generated/BuildSettings.h @ONLY)
