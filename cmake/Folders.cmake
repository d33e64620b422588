# The product's folders from the bottom up. Each includes only what stands before it.
set(VARNOX_FOLDERS
    platform
    src/common
    src/sorvel
    src/engines/common
    src/engines
    src/drivers
    src/effects
    src/drivers/audio
    src/drivers/midi
    src/plugins
    src
    src/engines/gig
    src/network
    src/hostplugins
    src/hostplugins/au
    host
)

# Includes that would point down the list, but are ruled out all the same.
string(JOIN "|" VARNOX_STRANGERS
    "src/drivers/midi -> src/drivers/audio"
    "src/network -> src/engines/gig"
    "host -> src.*"
)

# The workings of the simulated hardware, which a real Mac does not have: for platform/ and tests.
set(VARNOX_BACKSTAGE "^platform/(Simulator/|CoreFoundation/(CFObject|RunLoop|String)\\.h)")
