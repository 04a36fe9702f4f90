#!/usr/bin/env python3
"""Writes a Quorra configuration file with the standard library's XML writer, independently of
the program: python3 write_config.py OUT.xml"""
import sys
import xml.etree.ElementTree as ET

root = ET.Element("Quorra")
ET.SubElement(root, "version").text = "2.0"
conf = ET.SubElement(root, "configuration")
for name, text in (("wheel_circumference", "2190"), ("user_max_bike_speed", "3.25E1"),
                   ("enable_overrun", "yes"), ("hub_gear_type", "Rohloff SPEEDHUB 500/14")):
    ET.SubElement(conf, name).text = text
profile = ET.SubElement(conf, "Profile", {"name": "Stadt \u00fc"})
for level, power, factor, ramp in (("2", "270", "240", "44"), ("1", "110", "120", "10"), ("3", "400", "150", "60")):
    ET.SubElement(profile, "Mode", {"rampUp": ramp, "supportFactor": factor, "level": level, "maxPower": power})
extra = ET.SubElement(root, "extra_configuration")
ET.SubElement(extra, "oem_field_name_2", {"name": "Rahmen & Co", "fixed": "NO"}).text = "x<y"
ET.ElementTree(root).write(sys.argv[1], encoding="UTF-8", xml_declaration=True)
