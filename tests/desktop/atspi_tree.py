#!/usr/bin/python3
"""What a screen reader learns through AT-SPI of one window of a running program.

    atspi_tree.py PID TITLE

Prints, for every object of the window that the keyboard can reach (in the order of the
accessibility tree, without the cells of tables and lists), one line: its name, a tab, and
the name of the label that labels it (empty when none). Exits with 2 when the program or
the window is not (yet) in the tree.
"""
import sys

import pyatspi

CONTAINERS_OF_CELLS = {pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE}


def labelled_by(accessible):
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0:
            return relation.getTarget(0).name
    return ""


def walk(accessible, lines):
    if accessible.getState().contains(pyatspi.STATE_FOCUSABLE):
        lines.append(accessible.name + "\t" + labelled_by(accessible))
    if accessible.getRole() in CONTAINERS_OF_CELLS:
        return
    for child in accessible:
        if child is not None:
            walk(child, lines)


def main():
    pid, title = int(sys.argv[1]), sys.argv[2]
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.get_process_id() != pid:
            continue
        for window in application:
            if window is not None and window.name == title:
                lines = []
                for child in window:
                    walk(child, lines)
                print("\n".join(lines))
                return 0
    return 2


if __name__ == "__main__":
    sys.exit(main())
