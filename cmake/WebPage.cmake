# Writes the page's index.html: the HTML of SOURCES/index.html with the
# page's script, the style sheet SOURCES/style.css and the text of HELP in
# place of their markers. The command pictures of ICONS are written into it
# too.
#   cmake -DSOURCES=web -DHELP=res/Help.txt -DICONS=res/icons -DOUTPUT=out/index.html -P WebPage.cmake
#
# The script is the ES modules of SOURCES/app, from app/main.js down through
# their imports, joined into one module in the order a browser runs them
# (each after the modules it imports), without their import lines and with
# their exports made plain declarations. A browser runs no module file of
# its own from file://, so the page carries them in itself.
cmake_policy(VERSION 3.22)
file(READ ${SOURCES}/index.html page)

set(module "")
set(joined "")
function(join_module name)
  if(name IN_LIST joined)
    return()
  endif()
  # Marked before its imports are walked: a module that imports back is
  # joined once, as a browser evaluates it once.
  list(APPEND joined ${name})
  set(joined "${joined}" PARENT_SCOPE)
  set(path ${SOURCES}/app/${name})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path}, which a module of the page imports, does not exist")
  endif()
  file(READ ${path} text)
  set(text "\n${text}")
  # Up to the line's semicolon, which a CMake list would split at.
  string(REGEX MATCHALL "\nimport [^\n;]*" imports "${text}")
  foreach(line IN LISTS imports)
    if(NOT line MATCHES "^\nimport (\\{ [A-Za-z0-9_$, ]+ \\} from )?'\\./([A-Za-z0-9_-]+[.]js)'$")
      message(FATAL_ERROR "${path}: an import of the page is one line, `import { a, b } from './name.js';`:${line}")
    endif()
    join_module(${CMAKE_MATCH_2})
    set(joined "${joined}" PARENT_SCOPE)
  endforeach()
  string(REGEX MATCHALL "\nexport " exports "${text}")
  string(REGEX MATCHALL "\nexport (async function|function|const|let|class) " declarations "${text}")
  list(LENGTH exports exports)
  list(LENGTH declarations declarations)
  if(NOT exports EQUAL declarations)
    message(FATAL_ERROR "${path}: the page's modules export declarations only")
  endif()
  # One scope holds them all: a name two modules declare would stop the
  # script, so the build names both.
  string(REGEX MATCHALL "\n(export )?(async function|function|const|let|class) [A-Za-z0-9_$]+" names "${text}")
  foreach(declaration IN LISTS names)
    string(REGEX REPLACE ".* " "" declared "${declaration}")
    get_property(owner GLOBAL PROPERTY "mirolan_page_${declared}")
    if(owner)
      message(FATAL_ERROR "${path} declares ${declared}, which app/${owner} declares too")
    endif()
    set_property(GLOBAL PROPERTY "mirolan_page_${declared}" ${name})
  endforeach()
  string(REGEX REPLACE "(^|\n)import [^\n]*" "\\1" text "${text}")
  string(REGEX REPLACE "(^|\n)export " "\\1" text "${text}")
  string(FIND "${text}" "</script" closing)
  if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${path} holds \"</script\", which would end the page's script early")
  endif()
  set(module "${module}// app/${name}\n${text}\n" PARENT_SCOPE)
endfunction()
join_module(main.js)

file(READ ${SOURCES}/style.css style)
file(READ ${HELP} help)

string(FIND "${style}" "</style" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${SOURCES}/style.css holds \"</style\", which would end the page's style sheet early")
endif()
string(REPLACE "&" "&amp;" help "${help}")
string(REPLACE "<" "&lt;" help "${help}")
string(REPLACE ">" "&gt;" help "${help}")

foreach(marker "<!--style.css-->" "<!--script-->" "<!--Help.txt-->")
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

# The page's icon as a data: URL, so that the browser asks for no file of it
# after the page's start.
string(REGEX MATCH "<link rel=\"icon\" href=\"icons/([^\"]+)[.]svg\" type=\"image/svg[+]xml\" data-inline>" icon "${page}")
if(icon)
  file(READ ${ICONS}/${CMAKE_MATCH_1}.svg svg)
  string(STRIP "${svg}" svg)
  string(REPLACE "\n" "" svg "${svg}")
  foreach(pair "%;%25" "#;%23" "\";%22" "<;%3C" ">;%3E")
    list(GET pair 0 from)
    list(GET pair 1 to)
    string(REPLACE "${from}" "${to}" svg "${svg}")
  endforeach()
  string(REPLACE "${icon}" "<link rel=\"icon\" href=\"data:image/svg+xml,${svg}\" type=\"image/svg+xml\">" page "${page}")
endif()
string(FIND "${page}" "icons/" loaded)
if(NOT loaded EQUAL -1)
  message(FATAL_ERROR "${SOURCES}/index.html names a picture the page would load from icons/")
endif()

# The style sheet too: a sheet of its own is one more file to wait for before
# the engine's script may run.
string(REPLACE "<!--style.css-->" "<style>\n${style}</style>" page "${page}")
string(REPLACE "<!--script-->" "<script type=\"module\">\n${module}</script>" page "${page}")
string(REPLACE "<!--Help.txt-->" "${help}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
