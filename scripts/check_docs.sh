#!/bin/bash
# Checks that the README and docs/ name only what exists: every source path they quote (`game/...`,
# `tests/support/...`) is in the tree, and every program they quote in a build folder
# (`build/tools/mkdemo`, `build-plain/bin/warp_bench`) is one that folder's preset builds. The
# release preset of ./run.sh (build/) builds the programs alone: no test program, no benchmark.
# check_docs.sh [source-dir]; check_docs.sh --self-test checks that a wrong name is reported.
set -u

check() {
    local root=$1 failed=0
    cd "$root" || return 2
    local docs=(README.md docs/*.md)
    # The programs the build defines: tools, tests, benchmarks, fuzzers and the rest.
    local programs
    programs=$(grep -rhoE --include=CMakeLists.txt \
        '(kelmora_(test|tool|bench)|add_executable)\(\s*[A-Za-z0-9_]+' . |
        sed -E 's/.*\(\s*//' | sort -u)
    local quoted path name folder
    while IFS= read -r quoted; do
        path=${quoted%%[,.:;)]}
        case "$path" in *'*'* | *'<'* | *'...'* | fuzz/crashes/*) continue ;; esac
        if [ ! -e "$path" ]; then
            echo "a doc names $path, which is not in the tree" >&2
            failed=1
        fi
    done < <(grep -ohE '`[^` ]+`' "${docs[@]}" | tr -d '`' |
        grep -E '^(platform|framework|raster|render3d|media|game|tools|tests|bench|fuzz|scripts|docs|cmake)/')
    while IFS= read -r quoted; do
        folder=${quoted%%/*}
        name=${quoted##*/}
        case "$name" in *'<'* | *'>'*) continue ;; esac
        if ! grep -qxF "$name" <<<"$programs" && [ "$name" != kelmora3 ]; then
            echo "a doc names $quoted, but no program $name is built" >&2
            failed=1
        elif [ "$folder" = build ] && [[ "$name" == *_bench || "$name" == *_tests ]]; then
            echo "a doc names $quoted, but build/ (./run.sh's release build) holds no $name" >&2
            failed=1
        fi
    done < <(grep -ohE '`[^`]*\bbuild[a-z-]*/(bin|tools)/[A-Za-z0-9_<>]+' "${docs[@]}" |
        grep -oE 'build[a-z-]*/(bin|tools)/[A-Za-z0-9_<>]+$')
    return $failed
}

if [ "${1:-}" = --self-test ]; then
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
    mkdir -p "$dir/docs" "$dir/tools" "$dir/bench"
    echo 'kelmora_tool(mkdemo LIBS x)' >"$dir/tools/CMakeLists.txt"
    echo 'kelmora_bench(warp_bench LIBS x)' >"$dir/bench/CMakeLists.txt"
    touch "$dir/tools/mkdemo.cpp" "$dir/docs/ok.md"
    echo 'Run `build/tools/mkdemo` (`tools/mkdemo.cpp`); `build-plain/bin/warp_bench`.' >"$dir/README.md"
    check "$dir" || { echo "self-test: a true doc was refused" >&2; exit 1; }
    for wrong in '`tools/mkdemo2.cpp`' '`build/bin/warp_bench`' '`build/tools/mkdemo3`'; do
        echo "$wrong" >"$dir/docs/wrong.md"
        if check "$dir" 2>/dev/null; then
            echo "self-test: $wrong was not reported" >&2
            exit 1
        fi
    done
    echo "self-test: every wrong name was reported"
    exit 0
fi
check "${1:-$(dirname "$0")/..}"
