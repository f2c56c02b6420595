# Reads ctest's listing (ctest --show-only=json-v1) in one pass and prints a line a test, its fields
# separated by tabs: the name, its TIMEOUT (empty without one), its PROCESSORS (empty without),
# the KELMORA_TEST_PROCESSORS its environment gives it (empty without) and the program it runs.
# The JSON is read token by token, whatever its layout; the characters a CMake list treats
# specially (; [ ] \) and tabs are shown as "?" in names and programs, so that a CMake script can
# read the lines as a list.
#   ctest --show-only=json-v1 | awk -f ctest_listing.awk

function slot() {
    if (depth == 0) return ""
    return kind[depth] == "o" ? path[depth] "." key[depth] : path[depth] "[" count[depth] "]"
}

function plain(s) {
    gsub(/[;\[\]\\\t]/, "?", s)
    return s
}

function scalar(v, p) {
    p = slot()
    if (p ~ /^\.tests\[[0-9]+\]\.name$/) name = v
    else if (p ~ /^\.tests\[[0-9]+\]\.command\[0\]$/) program = v
    else if (p ~ /^\.tests\[[0-9]+\]\.properties\[[0-9]+\]\.name$/) property = v
    else if (p ~ /^\.tests\[[0-9]+\]\.properties\[[0-9]+\]\.value(\[[0-9]+\])?$/) values[++valueCount] = v
}

# The end of a property: the fields it gives the test's line.
function closeProperty(i) {
    if (property == "TIMEOUT") timeout = values[1] + 0
    else if (property == "PROCESSORS") processors = values[1] + 0
    else if (property == "ENVIRONMENT")
        for (i = 1; i <= valueCount; ++i)
            if (values[i] ~ /^KELMORA_TEST_PROCESSORS=/) declared = substr(values[i], 25)
    property = ""
    valueCount = 0
}

function closeTest() {
    printf "%s\t%s\t%s\t%s\t%s\n", plain(name), timeout, processors, declared, plain(program)
    name = timeout = processors = declared = program = ""
}

function openContainer(k, p) {
    p = slot()
    ++depth
    kind[depth] = k
    path[depth] = p
    count[depth] = 0
    expectKey[depth] = 1
    key[depth] = ""
}

function closeContainer() {
    if (kind[depth] == "o" && path[depth] ~ /^\.tests\[[0-9]+\]\.properties\[[0-9]+\]$/) closeProperty()
    if (kind[depth] == "o" && path[depth] ~ /^\.tests\[[0-9]+\]$/) closeTest()
    --depth
}

function unquote(s) {
    s = substr(s, 2, length(s) - 2)
    gsub(/\\"/, "\"", s)
    gsub(/\\\\/, "\\", s)
    return s
}

{
    line = $0
    while (line != "") {
        if (match(line, /^[ \t\r]+/)) {
        } else if (match(line, /^"([^"\\]|\\.)*"/)) {
            text = unquote(substr(line, 1, RLENGTH))
            if (depth > 0 && kind[depth] == "o" && expectKey[depth]) key[depth] = text
            else scalar(text)
        } else if (match(line, /^[-0-9.eE+]+|^true|^false|^null/)) {
            scalar(substr(line, 1, RLENGTH))
        } else {
            RLENGTH = 1
            c = substr(line, 1, 1)
            if (c == "{") openContainer("o")
            else if (c == "[") openContainer("a")
            else if (c == "}" || c == "]") closeContainer()
            else if (c == ":") expectKey[depth] = 0
            else if (c == ",") {
                if (kind[depth] == "a") ++count[depth]
                else expectKey[depth] = 1
            } else {
                printf "ctest_listing.awk: unexpected \"%s\" on line %d\n", c, NR > "/dev/stderr"
                failed = 1
                exit 1
            }
        }
        line = substr(line, RLENGTH + 1)
    }
}

END {
    if (!failed && depth != 0) {
        print "ctest_listing.awk: the listing ends inside a value" > "/dev/stderr"
        exit 1
    }
}
