#!/usr/bin/env python3
"""Writes a profile exchange file with the standard library's XML writer, independently of
the program: python3 write_profiles.py OUT.xml"""
import sys
import xml.etree.ElementTree as ET

root = ET.Element("Velko")
profiles = ET.SubElement(root, "PowerProfiles")
tour = ET.SubElement(profiles, "Profile", {"name": "Tour \u00e4"})
# Attributes in an order of their own; the reader takes them by name.
for level, power, factor, ramp in ((3, 300, 250, 80), (1, 100, 150, 20), (2, 250, 200, 50)):
    ET.SubElement(tour, "Mode", {"supportFactor": str(factor), "rampUp": str(ramp),
                                 "maxPower": str(power), "level": str(level)})
old = ET.SubElement(profiles, "Profile", {"name": "Old"})
for level in (1, 2, 3):
    ET.SubElement(old, "Mode", {"level": str(level), "maxPower": "500", "reactivity": "30",
                                "supportFactor": "50"})
ET.ElementTree(root).write(sys.argv[1], encoding="UTF-8", xml_declaration=True)
