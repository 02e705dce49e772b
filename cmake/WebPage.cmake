# Writes the page's index.html: the HTML of SOURCES/index.html with the
# module SOURCES/app.js and the text of HELP in place of their markers.
#   cmake -DSOURCES=web -DHELP=res/Help.txt -DOUTPUT=out/index.html -P WebPage.cmake
file(READ ${SOURCES}/index.html page)
file(READ ${SOURCES}/app.js module)
file(READ ${HELP} help)

string(FIND "${module}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${SOURCES}/app.js holds \"</script\", which would end the page's script early")
endif()
string(REPLACE "&" "&amp;" help "${help}")
string(REPLACE "<" "&lt;" help "${help}")
string(REPLACE ">" "&gt;" help "${help}")

foreach(marker "<!--app.js-->" "<!--Help.txt-->")
  string(FIND "${page}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${SOURCES}/index.html has no ${marker}")
  endif()
endforeach()
string(REPLACE "<!--app.js-->" "<script type=\"module\">\n${module}</script>" page "${page}")
string(REPLACE "<!--Help.txt-->" "${help}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
