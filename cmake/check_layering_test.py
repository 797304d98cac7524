#!/usr/bin/env python3
"""Tests of check_layering.py on small trees made in a temp folder."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layering  # noqa: E402


class CheckLayeringTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.tmp.name, "zeltcpdll")
        for folder in check_layering.ORDER:
            os.makedirs(os.path.join(self.root, folder), exist_ok=True)
        self.readme = os.path.join(self.tmp.name, "README.md")
        self.write_readme("Order: " + check_layering.order_line() + "\n")
        self.write("libs/classlib/Czclstring.h", "")
        self.write("libs/cmonprotocol/Zelcanmsg.h", '#include "Czclstring.h"\n')
        self.write("base/Ccandlltypes.h", '#include "Zelcanmsg.h"\n')
        self.write("frame/Ctcpcanmessage.h", '#include "base/Ccandlltypes.h"\n#include "zelplat/socket.h"\n')
        self.write("driver/Ccandlltcp.h", '#include "frame/Ctcpcanmessage.h"\n')
        self.write("driver/dllentry/posix/main.cpp", '#include "driver/Ccandlltcp.h"\n#include <vector>\n')
        self.write("tests/frame/Ctcpcanmessage_test.cpp", '#include "driver/Ccandlltcp.h"\n#include "Looppeers.h"\n')

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, rel_path, text):
        path = os.path.join(self.root, rel_path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def write_readme(self, text):
        with open(self.readme, "w") as f:
            f.write(text)

    def test_a_tree_whose_includes_point_down_passes(self):
        self.assertEqual(check_layering.check(self.root, self.readme), [])

    def test_each_fault_is_reported_with_its_file(self):
        cases = [
            ("frame/Ctcpcanmessage.cpp", '#include "driver/Ccandlltcp.h"\n', "reaches up from frame/ to driver/"),
            ("setup/form/Cdialogform.cpp", '#include "setup/X.h"\n', "reaches up from setup/form/ to setup/"),
            ("driver/Ccandll.cpp", '#include "driver/dllentry/Zeltcpapi.h"\n', "reaches up from driver/ to driver/dllentry/"),
            ("libs/classlib/Tgltime.h", '#include "Zelcanmsg.h"\n', "up from libs/classlib/ to libs/cmonprotocol/"),
            ("frame/Ctcpcanmessage.cpp", '#include "Ctcpcanmessage.h"\n', "names no header"),
            ("config/posix/Cpasswordstore_posix.cpp", '#include "config/Missing.h"\n', "names no header"),
            ("Loose.cpp", "", "lies in no folder of the order"),
        ]
        self.write("setup/X.h", "")
        self.write("driver/dllentry/Zeltcpapi.h", "")
        for rel_path, text, expected in cases:
            with self.subTest(file=rel_path, include=text):
                self.write(rel_path, text)
                errors = check_layering.check(self.root, self.readme)
                os.remove(os.path.join(self.root, rel_path))
                self.assertEqual(len(errors), 1, errors)
                self.assertIn(rel_path, errors[0])
                self.assertIn(expected, errors[0])

    def test_a_readme_with_another_order_or_a_missing_folder_fails(self):
        swapped = check_layering.order_line().replace("`gateway/` < `discovery/`", "`discovery/` < `gateway/`")
        self.write_readme("Order: " + swapped + "\n")
        self.assertIn("does not show the order", " ".join(check_layering.check(self.root, self.readme)))
        self.write_readme("Order: " + check_layering.order_line() + "\n")
        os.rmdir(os.path.join(self.root, "report"))
        self.assertEqual(check_layering.check(self.root, self.readme), ["folder report/ is missing"])

    def test_the_command_exits_non_zero_on_a_fault(self):
        self.assertEqual(check_layering.main(["check_layering.py", self.root, self.readme]), 0)
        self.write("base/Bad.h", '#include "frame/Ctcpcanmessage.h"\n')
        self.assertEqual(check_layering.main(["check_layering.py", self.root, self.readme]), 1)
        self.assertEqual(check_layering.main(["check_layering.py", self.root]), 2)


if __name__ == "__main__":
    unittest.main()
