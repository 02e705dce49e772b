# Writes the page's index.html: the HTML of SOURCES/index.html with the
# module SOURCES/app.js, the style sheet SOURCES/style.css and the text of
# HELP in place of their markers. The command pictures of ICONS are written
# into it too.
#   cmake -DSOURCES=web -DHELP=res/Help.txt -DICONS=res/icons -DOUTPUT=out/index.html -P WebPage.cmake
file(READ ${SOURCES}/index.html page)
file(READ ${SOURCES}/app.js module)
file(READ ${SOURCES}/style.css style)
file(READ ${HELP} help)

string(FIND "${module}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${SOURCES}/app.js holds \"</script\", which would end the page's script early")
endif()
string(FIND "${style}" "</style" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${SOURCES}/style.css holds \"</style\", which would end the page's style sheet early")
endif()
string(REPLACE "&" "&amp;" help "${help}")
string(REPLACE "<" "&lt;" help "${help}")
string(REPLACE ">" "&gt;" help "${help}")

foreach(marker "<!--style.css-->" "<!--app.js-->" "<!--Help.txt-->")
  string(FIND "${page}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${SOURCES}/index.html has no ${marker}")
  endif()
endforeach()
# The command pictures go into the page as inline SVG: a separate SVG image
# each costs a document of its own, which made up most of the page's start.
string(REGEX MATCHALL "<img src=\"icons/[^\"]+[.]svg\" alt=\"[^\"]*\">" pictures "${page}")
list(REMOVE_DUPLICATES pictures)
foreach(picture IN LISTS pictures)
  string(REGEX MATCH "icons/([^\"]+)[.]svg\" alt=\"([^\"]*)\"" found "${picture}")
  set(name "${CMAKE_MATCH_1}")
  set(alt "${CMAKE_MATCH_2}")
  file(READ ${ICONS}/${name}.svg svg)
  string(STRIP "${svg}" svg)
  string(REPLACE "\n" "" svg "${svg}")
  if(alt STREQUAL "")
    string(REPLACE "<svg " "<svg aria-hidden=\"true\" " svg "${svg}")
  else()
    string(REPLACE "<svg " "<svg role=\"img\" aria-label=\"${alt}\" " svg "${svg}")
  endif()
  string(REPLACE "${picture}" "${svg}" page "${page}")
endforeach()

# The style sheet too: a sheet of its own is one more file to wait for before
# the engine's script may run.
string(REPLACE "<!--style.css-->" "<style>\n${style}</style>" page "${page}")
string(REPLACE "<!--app.js-->" "<script type=\"module\">\n${module}</script>" page "${page}")
string(REPLACE "<!--Help.txt-->" "${help}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
