#!/usr/bin/env bash
# Keeps the folders pointing one way. A file may include headers of its own
# folder and of the layers below it, never of a layer above it or beside
# it, so no two folders can ever depend on each other. System headers of
# the C and POSIX kind (<unistd.h>, <poll.h>, ...) belong to os/ and app/:
# everything else reaches the system through the seams in platform/.
# Prints every include that breaks this and fails; silent when all is well.
set -euo pipefail -o noglob
cd "$(dirname "$0")/.."

# The program, bottom first; folders on one line are siblings.
layers=(
  "base"
  "platform"
  "door/serial"
  "door state"
  "session"
  "days scores conquest empire"
  "league"
  "flow"
)
# Folders of the program that may not include one below them all the same:
# the game's state knows nothing of the door, its serial driver included.
declare -A apart=(
  [state]="door/serial"
)
# Folders beside the program, each with what it may include.
declare -A beside=(
  [os]="base platform"                                  # implements the seams
  [app]="* os"                                          # the real program's wiring
  [testing]="*"                                         # fakes and fixtures for tests
  [e2e]="base platform testing"                         # drives the real binary
  [bench]="* os testing"                                # measures the real parts
  [fuzz]="* os testing"                                 # hostile input for the parsers
)
# Where <name.h> system headers may appear.
system_ok=" os app e2e bench "

declare -A rank
program=()
for i in "${!layers[@]}"; do
  for f in ${layers[$i]}; do
    rank[$f]=$i
    program+=("$f")
  done
done

# The folders file may include, besides its own.
allowed() {
  local folder=$1 out=() f
  if [[ -n ${rank[$folder]+x} ]]; then
    for f in "${program[@]}"; do
      ((rank[$f] < rank[$folder])) && [[ " ${apart[$folder]:-} " != *" $f "* ]] && out+=("$f")
    done
  else
    for f in ${beside[$folder]}; do
      if [[ $f == "*" ]]; then out+=("${program[@]}"); else out+=("$f"); fi
    done
  fi
  echo "${out[*]}"
}

# The known folder a path lies in (the longest that matches), or nothing.
folder_of() {
  local path=$1 best="" f
  for f in "${program[@]}" "${!beside[@]}"; do
    if [[ $path == "$f"/* && ${#f} -gt ${#best} ]]; then best=$f; fi
  done
  echo "$best"
}

if [ -d .git ] || [ -f .git ]; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cc' '*.h' | sort -u)
else
  mapfile -t files < <(find . -name '*.cc' -o -name '*.h' | sed 's|^\./||' | grep -v '^build' | sort)
fi

status=0
fail() {
  echo "$1"
  status=1
}
for file in "${files[@]}"; do
  [[ $file == */* ]] || { fail "$file: a source file outside every folder"; continue; }
  folder=$(folder_of "$file")
  if [[ -z $folder ]]; then
    fail "$file: folder $(dirname "$file") is not in scripts/check-layers.sh; give it its place there"
    continue
  fi
  may=" $folder $(allowed "$folder") "
  [[ $file == *_test.cc ]] && may+=" testing "
  while IFS=: read -r line text; do
    if [[ $text =~ ^#include\ \"([^\"]+)\" ]]; then
      target=${BASH_REMATCH[1]}
      [[ $target == */* ]] || continue  # beside the file
      to=$(folder_of "$target")
      [[ -n $to && $may == *" $to "* ]] ||
        fail "$file:$line: $folder/ may not include $target"
    elif [[ $text =~ ^#include\ \<([^\>]+\.h)\> ]]; then
      target=${BASH_REMATCH[1]}
      [[ $target == gtest/* || $target == gmock/* ]] && continue
      [[ $system_ok == *" $folder "* ]] ||
        fail "$file:$line: <$target> is a system header; reach the system through platform/ (os/ implements it)"
    fi
  done < <(grep -n '^#include' "$file" || true)
done
exit "$status"
